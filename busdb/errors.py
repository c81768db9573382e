"""Exceptions of busdb's frame codec."""


class DecodeError(ValueError):
    """Data that cannot be decoded as the message or frame asks (too short, a bad layout)."""


class EncodeError(ValueError):
    """Values that cannot be encoded: a missing signal, an unknown choice, a value out of range."""
