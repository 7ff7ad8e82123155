"""Writes the type stubs of the tondra package: the hand-written part from
__init__.pyi.in with one method per library function of the built module
in place of its marker line, each with its defaults and the first line of
its docstring.

    make_stub.py TEMPLATE OUTPUT      (with the built package on PYTHONPATH)
"""
import sys

import tondra

MARKER = "    # @LIBRARY_FUNCTIONS@\n"
KINDS = {"str": "str | Signal", "int": "int | str", "float": "float | str"}


def library_methods():
    lines = []
    for name, _, params in tondra._core.Session.catalogue():
        args = "".join(f", {p}: {KINDS[kind]} | _Keep | None = {default!r}"
                       for p, kind, default in params)
        summary = getattr(tondra.Session, name).__doc__.split("\n")[0]
        lines.append(f"    def {name}(self{args}) -> None:\n")
        lines.append(f'        """{summary}"""\n')
    return "".join(lines)


def main(template, output):
    with open(template, encoding="utf-8") as f:
        text = f.read()
    if MARKER not in text:
        sys.exit(f"{template}: no line {MARKER.strip()}")
    with open(output, "w", encoding="utf-8") as f:
        f.write(text.replace(MARKER, library_methods()))


if __name__ == "__main__":
    main(*sys.argv[1:])
