"""How the objects of a database are pickled: a loaded one with its database, found again in it
when unpickled; one built in Python by its fields."""


def child(parent: object, attribute: str, key: object) -> object:
    """parent.attribute[key], in the unpickled parent."""
    return getattr(parent, attribute)[key]


def built(cls: type, fields: dict[str, object], short_name: str | None) -> object:
    """An object built again from its fields, with the name its statement wrote, if any."""
    made = cls(**fields)
    if short_name is not None:
        object.__setattr__(made, "_short_name", short_name)
    return made
