"""The README's Python example runs as it is written."""
import pathlib
import re

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def test_readme_example(capsys, monkeypatch):
    monkeypatch.setenv("MPLBACKEND", "Agg")
    block = re.search(r"```python\n(.*?)```", README.read_text(), re.S).group(1)
    exec(compile(block, str(README), "exec"), {})
    assert capsys.readouterr().out == "peak at 1000 Hz\n"
