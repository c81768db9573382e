"""Tests of busdb."""
