# SPDX-License-Identifier: MIT
import os
from typing import IO, Any, Iterator, NamedTuple, Optional, Tuple, Union

from ._native import CallStream as CallStream
from ._native import Error as Error
from ._native import OutOfMemory as OutOfMemory
from ._native import ReadError as ReadError

__version__: str

Source = Union[bytes, bytearray, memoryview, str, os.PathLike[str], IO[bytes]]
CallArg = Union[int, Tuple[int, ...], None, bytes, str]

class Call(NamedTuple):
    name: str
    args: Tuple[CallArg, ...]
    result: Optional[int]
    routine: int
    @property
    def is_marker(self) -> bool: ...

def text(source: Source, *, width: int = ..., borders: str = ..., links: bool = ...,
         properties: bool = ..., charset: Optional[str] = ...,
         format: Optional[int] = ..., base: Optional[str] = ...) -> str: ...
def calls(source: Source, *, charset: Optional[str] = ..., format: Optional[int] = ...,
          stop_at_breaks: bool = ...) -> CallStream: ...
def record(source: Source, *, path: Union[str, os.PathLike[str], bytes, None] = ...,
           width: int = ..., borders: str = ..., links: bool = ...,
           charset: Optional[str] = ..., format: Optional[int] = ...,
           base: Optional[str] = ...) -> dict[str, Any]: ...
def json_line(record: dict[str, Any]) -> str: ...
def info() -> dict[str, Any]: ...
