# SPDX-License-Identifier: MIT
"""HTML documents as plain text, or as the output calls of the vs_html filter.

    >>> import vs_html
    >>> vs_html.text(b"<h1>Hello</h1><p>world")
    'Hello\\n\\nworld\\n'

A source is the document's bytes (``bytes``, ``bytearray``, ``memoryview``), a path (``str``
or ``os.PathLike``) or a binary file object (read from its current position to its end).
:func:`text` gives what ``vshtml text`` prints and :func:`calls` what ``vshtml trace`` shows,
one call at a time. A document converts without the interpreter lock, so threads converting
documents run in parallel. Failures raise :class:`Error` or one of its subclasses.
"""

from __future__ import annotations

import os
import tempfile
from typing import Any, Iterator, NamedTuple, Optional, Tuple, Union

from . import _native
from ._native import Error, OutOfMemory, ReadError

__version__: str = _native.__version__

__all__ = [
    "Call",
    "CallStream",
    "Error",
    "OutOfMemory",
    "ReadError",
    "calls",
    "info",
    "json_line",
    "record",
    "text",
    "__version__",
]

CallStream = _native.CallStream

# A file object's document is held in memory up to this size, and in a temporary file beyond.
_IN_MEMORY = 16 << 20
_CHUNK = 1 << 20


class Call(NamedTuple):
    """One output call of the filter, or a marker before the output of an entry point.

    ``name`` is the routine's name (``"SOPutChar"``) or, for a marker, the entry point's
    (``"VwStreamRead"``); ``args`` the routine's arguments in the trace's order: numbers as
    ``int``, a record as a tuple of its 32-bit words, a missing record as ``None``, a typeface
    name as ``bytes`` and a stored string as ``str`` (its UTF-16 units, lone surrogates kept);
    ``result`` what the host answered, for the routines that answer (else ``None``);
    ``routine`` the routine's id, 0 for a marker. ``str(call)`` is its line in ``vshtml trace``.
    """

    name: str
    args: Tuple[Any, ...]
    result: Optional[int]
    routine: int

    @property
    def is_marker(self) -> bool:
        """True for the marker line written before an entry point's output."""
        return self.routine == 0

    def __str__(self) -> str:
        if self.routine == 0:
            return "== " + self.name
        line = self.name + "(" + ", ".join(_trace_arg(a) for a in self.args) + ")"
        if self.result is not None:
            line += " -> " + _trace_number(self.result)
        return line


def _trace_number(value: int) -> str:
    return str(value) if value < 65536 else "0x%08X" % value


def _trace_string(units, escape: str, digits: int) -> str:
    out = ['"']
    for unit in units:
        if unit in (0x5C, 0x22):
            out.append("\\" + chr(unit))
        elif unit < 0x20 or unit > 0x7E:
            out.append("\\%s%0*X" % (escape, digits, unit))
        else:
            out.append(chr(unit))
    out.append('"')
    return "".join(out)


def _trace_arg(arg: Any) -> str:
    if arg is None:
        return "null"
    if isinstance(arg, int):
        return _trace_number(arg)
    if isinstance(arg, tuple):
        return "{" + ", ".join(_trace_number(w) for w in arg) + "}"
    if isinstance(arg, bytes):
        return _trace_string(arg, "x", 2)
    data = arg.encode("utf-16-le", "surrogatepass")
    return _trace_string(
        (data[i] | data[i + 1] << 8 for i in range(0, len(data), 2)), "u", 4)


Source = Union[bytes, bytearray, memoryview, str, "os.PathLike[str]", "os.PathLike[bytes]", Any]


class _Opened:
    """A source as the native module opens it: (kind, value), and what to close after."""

    def __init__(self, source: Source) -> None:
        self.spool = None
        if isinstance(source, (bytes, bytearray, memoryview)):
            self.kind, self.value = "data", source
        elif isinstance(source, (str, os.PathLike)):
            if isinstance(source, str) and source.lstrip().startswith("<") \
                    and not os.path.exists(source):
                raise TypeError("a str source is a path: give the document itself as bytes "
                                "(text.encode())")
            self.kind, self.value = "path", os.fsencode(source)
        elif callable(getattr(source, "read", None)):
            self._read(source)
        else:
            raise TypeError(
                "source must be bytes, a path or a binary file object, not "
                + type(source).__name__)

    def _read(self, file: Any) -> None:
        held = []
        size = 0
        try:
            while True:
                chunk = file.read(_CHUNK)
                if chunk is None:
                    # A non-blocking file with nothing to give yet: the document has not ended.
                    raise OSError("the file object is non-blocking and has no data ready")
                if not chunk:
                    break
                if not isinstance(chunk, (bytes, bytearray)):
                    raise TypeError("a file object source must be opened in binary mode")
                if self.spool is None and size + len(chunk) > _IN_MEMORY:
                    self.spool = tempfile.TemporaryFile()
                    for part in held:
                        self.spool.write(part)
                    held = []
                if self.spool is not None:
                    self.spool.write(chunk)
                else:
                    held.append(chunk)
                size += len(chunk)
            if self.spool is not None:
                self.spool.flush()
        except OSError as e:
            self.close()
            raise ReadError("cannot read the document: %s" % e) from e
        except BaseException:
            self.close()
            raise
        if self.spool is not None:
            self.kind, self.value = "fd", self.spool.fileno()
        else:
            self.kind, self.value = "data", b"".join(held)

    def close(self) -> None:
        if self.spool is not None:
            self.spool.close()
            self.spool = None

    def __enter__(self) -> "_Opened":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()


def text(source: Source, *, width: int = 80, borders: str = "auto", links: bool = False,
         properties: bool = False, charset: Optional[str] = None,
         format: Optional[int] = None, base: Optional[str] = None) -> str:
    """The document as plain text, as ``vshtml text`` with the same options prints it.

    width: display columns of a line (10 to 1000); running text is wrapped, tables fitted.
    borders: table lines: ``"auto"`` (where the table has borders), ``"always"`` or ``"never"``.
    links: number the links and list their targets at the end.
    base: with links, the URL relative link targets are resolved against (and a document's
        own ``<base href>``), as ``vshtml text --base``.
    properties: the document properties (title, author, ...) first, as ``Name: value``.
    charset: the character set of a document that does not say its own (``"utf-8"``,
        ``"windows-1252"``, ``"shift_jis"``, ...); ``None`` or ``"auto"``: UTF-8 when the bytes
        are UTF-8, else the format's set.
    format: the format id to open the document with (see :func:`info`); ``None``: 1181 after a
        UTF-16 byte-order mark, else 1101.

    Raises ReadError when the source cannot be opened or read, OutOfMemory when the filter runs
    out of memory, Error for any other failure, ValueError for a bad option.
    """
    with _Opened(source) as opened:
        return _native.text(opened.kind, opened.value, int(width), str(borders), bool(links),
                            bool(properties), base, charset, format)


def calls(source: Source, *, charset: Optional[str] = None, format: Optional[int] = None,
          stop_at_breaks: bool = False) -> Iterator[Call]:
    """The output calls of the document as :class:`Call` tuples, as ``vshtml trace`` shows them.

    The document converts on a thread of its own while the calls are taken, a bounded number
    of them held at a time, so memory stays flat however long the document is. The iterator
    raises ReadError, OutOfMemory or Error after the last call the filter made when the
    conversion failed; ``close()`` (or leaving a ``with`` block) ends it early.

    charset, format: as for :func:`text`.
    stop_at_breaks: the host asks the filter to stop after every paragraph and row break and
        resumes it from a checkpoint each time (the markers show the checkpoint calls).
    """
    with _Opened(source) as opened:
        # The native stream has opened the document (a spooled file through a descriptor of
        # its own) before the spool is closed.
        return _native.CallStream(opened.kind, opened.value, charset, format,
                                  bool(stop_at_breaks), Call)


def record(source: Source, *, path: Union[str, "os.PathLike[str]", bytes, None] = None,
           width: int = 80, borders: str = "auto", links: bool = False,
           charset: Optional[str] = None, format: Optional[int] = None,
           base: Optional[str] = None) -> dict:
    """The document's record for pipelines, as ``vshtml text --jsonl`` makes it.

    A dict: ``path`` (the path given, else the source's own path, else ``""``), ``charset``
    (the set the document was read in, as ``charset`` names sets), ``title`` (``None`` without
    one), ``text`` (the text form without the properties and without the list of link
    targets), ``links`` (the link targets in document order) and ``error`` (``None``, or why
    the document could not be opened or converted; its text is then empty). Failures go into
    ``error`` instead of being raised, so that a batch goes on. The options are those of
    :func:`text`; ValueError for a bad one.
    """
    if path is None and isinstance(source, (str, os.PathLike)):
        path = source
    try:
        opened = _Opened(source)
    except ReadError as e:
        shown = os.fsencode(path) if path is not None else b""
        return {"path": os.fsdecode(shown), "charset": "", "title": None, "text": "",
                "links": [], "error": str(e)}
    with opened:
        return _native.record(opened.kind, opened.value,
                              None if path is None else os.fsencode(path), int(width),
                              str(borders), bool(links), base, charset, format)


def json_line(record: dict) -> str:
    """A record of :func:`record` as its line of JSON, with its newline: the bytes that
    ``vshtml text --jsonl`` writes for the document, keys in the same order. A path that is not
    UTF-8 is written with surrogate escapes (``\\udc80`` to ``\\udcff``) for its stray bytes, so
    that ``os.fsencode(json.loads(line)["path"])`` gives it back."""
    return _native.json_line(record)


def info() -> dict:
    """The filter's identification, as ``vshtml info`` shows it.

    A dict: ``version`` (the package's and the filter's), ``formats`` (format id to name, in
    the filter's order), ``converting`` (the format ids that convert documents; the filter
    ends a document opened with any other at once), ``queries`` (information query number to
    its answer: an int, a string for the build date and time, a tuple for the format ids) and
    ``text`` (the queries and the formats as ``vshtml info`` prints them).
    """
    return _native.info()
