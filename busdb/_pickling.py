"""How objects inside a database are pickled: with their database, and found
again in it when unpickled."""


def child(parent: object, attribute: str, key: object) -> object:
    """parent.attribute[key], in the unpickled parent."""
    return getattr(parent, attribute)[key]
