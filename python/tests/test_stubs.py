# SPDX-License-Identifier: MIT
"""The type stubs name everything the package exports, with the parameters the functions
take; every public function and class has its docstring."""

import ast
import inspect
import pathlib

import vs_html


def stub_tree(name):
    return ast.parse((pathlib.Path(vs_html.__file__).parent / name).read_text())


def declared(tree):
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            for target in node.targets:
                names[target.id] = node
        elif isinstance(node, ast.ImportFrom):
            for alias in node.names:
                names[alias.asname or alias.name] = node
    return names


def parameters(function):
    args = function.args
    return [a.arg for a in args.posonlyargs + args.args + args.kwonlyargs]


def test_the_stubs_cover_the_package():
    names = declared(stub_tree("__init__.pyi"))
    assert set(vs_html.__all__) <= set(names)
    for name in vs_html.__all__:
        value = getattr(vs_html, name)
        if inspect.isfunction(value):
            assert parameters(names[name]) == list(inspect.signature(value).parameters), name
            assert value.__doc__, name
    assert vs_html.Call.__doc__ and vs_html.__doc__


def test_the_native_stubs_cover_the_module():
    names = declared(stub_tree("_native.pyi"))
    public = {n for n in dir(vs_html._native) if not n.startswith("_")} | {"__version__"}
    assert public <= set(names)
    assert vs_html.CallStream.__doc__ and vs_html._native.text.__doc__
