"""vantok.JoinError: a join's refusal or failure, as an OSError.

str(error) is the text that vantok-join prints after "vantok-join: ",
except that an existing output names force=True where the command names
--force. errno is the error number where the system or vantok-join's own
refusal has one (ENOENT for a missing piece, EEXIST for an existing
output, EISDIR for a folder), strerror the reason after the name and
filename the file it concerns; all three are None for a refusal of the
pieces' contents or of a terminal.

As OSError(errno, ...) is the subclass that Python makes for the number,
a JoinError with a number is an instance of that subclass too: except
FileNotFoundError catches a missing piece, and except JoinError every
refusal. Its class is then one made from both, also named JoinError:
isinstance, not type(error) is JoinError, tells a JoinError."""

from __future__ import annotations

from typing import Any


class JoinError(OSError):
    """A join refused or failed: JoinError(text, errno, strerror, filename)."""

    def __new__(cls, text: str, errno: int | None = None, strerror: str | None = None,
                filename: str | None = None) -> JoinError:
        kind = cls
        if cls is JoinError and errno is not None:
            kind = _with_kind(type(OSError(errno, "")))
        return OSError.__new__(kind)

    def __init__(self, text: str, errno: int | None = None, strerror: str | None = None,
                 filename: str | None = None) -> None:
        super().__init__(text)
        # OSError takes its arguments in __new__, where JoinError picks its
        # class.
        self.args = (text,)
        # None where there is no number, as for any OSError; typeshed's
        # OSError types them int and str.
        self.errno = errno  # type: ignore[assignment]
        self.strerror = strerror  # type: ignore[assignment]
        self.filename = filename

    def __str__(self) -> str:
        return str(self.args[0])

    def __reduce__(self) -> tuple[Any, ...]:
        return (JoinError, (self.args[0], self.errno, self.strerror, self.filename),
                self.__dict__ or None)


# JoinError with each of OSError's subclasses, made when first needed.
_KINDS: dict[type[OSError], type[JoinError]] = {OSError: JoinError}


def _with_kind(kind: type[OSError]) -> type[JoinError]:
    made = _KINDS.get(kind)
    if made is None:
        # Two threads may both make one: setdefault keeps the first.
        made = _KINDS.setdefault(kind, type("JoinError", (JoinError, kind), {
            "__module__": "vantok", "__qualname__": "JoinError", "__doc__": JoinError.__doc__}))
    return made


JoinError.__module__ = "vantok"
