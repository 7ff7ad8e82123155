"""Wave files through the module, against tondra-run on the same files."""
import errno
import gzip
import io
import os
import threading
import time
import warnings

import numpy
import pytest

import tondra
from conftest import WAVE_DATA, tondra_run

FIXTURES = sorted(WAVE_DATA.glob("*.wav"))


@pytest.mark.parametrize("path", FIXTURES, ids=lambda p: p.name)
@pytest.mark.parametrize("channel", ["left", "right"])
def test_read_wave_reads_what_tondra_run_imports(tmp_path, path, channel):
    text = tmp_path / "x.txt"
    done = tondra_run("--import", f"x={path}", "--channel", channel, "--export", f"x={text}",
                      "--list-signals", script="")
    if done.returncode != 0:
        with pytest.raises(tondra.WaveError) as error:
            tondra.read_wave(path, channel)
        shown = [line.removeprefix("Error: ") for line in done.stderr.decode().splitlines()]
        assert str(error.value) == "\n".join(shown)
        return
    samples, rate = tondra.read_wave(path, channel=channel)
    expected = numpy.loadtxt(text, ndmin=1)
    assert samples.tobytes() == expected.tobytes()
    interval = float(done.stdout.decode().split("\t")[3])
    assert rate == round(1 / interval)
    session = tondra.Session()
    signal = session.read_wave("x", path, channel)
    assert signal.samples.tobytes() == expected.tobytes() and signal.interval == interval


def test_write_wave_writes_what_tondra_run_exports(tmp_path):
    ours, theirs, again = tmp_path / "ours.wav", tmp_path / "theirs.wav", tmp_path / "again.wav"
    tondra.write_wave(ours, [0, 0.5, -1, 0.25], 8000)
    tondra_run("--export", f"s={theirs}", check=True,
               script="!create(s; 4; 1/8000)\n[s:1]=0.5\n[s:2]=-1\n[s:3]=0.25")
    assert ours.read_bytes() == theirs.read_bytes()
    samples, rate = tondra.read_wave(ours, "left")
    assert list(samples) == [0, 16383, -32767, 8191] and rate == 8000
    session = tondra.Session()
    session.signals["s"] = samples
    session.signals["s"].interval = 1 / rate
    session.write_wave("s", again)
    assert again.read_bytes() == theirs.read_bytes()


def test_wave_errors(tmp_path):
    with pytest.raises(tondra.WaveError, match=f"^Can not load {tmp_path}/none.wav: No such file or directory$") as missing:
        tondra.read_wave(tmp_path / "none.wav")
    assert missing.value.errno == errno.ENOENT and missing.value.filename == str(tmp_path / "none.wav")
    with pytest.raises(tondra.WaveError, match="^Can not create"):
        tondra.write_wave(tmp_path / "no" / "dir.wav", [1.0], 8000)
    with pytest.raises(ValueError):
        tondra.read_wave(tmp_path / "x.wav", channel="middle")
    with pytest.raises(ValueError):
        tondra.write_wave(tmp_path / "x.wav", [1.0], 0)
    session = tondra.Session()
    session.signals["z"] = []
    with pytest.raises(tondra.WaveError):
        session.write_wave("z", tmp_path / "z.wav")
    assert not (tmp_path / "z.wav").exists()


def test_read_wave_gives_every_channel_as_soundfile_does(tmp_path):
    soundfile = pytest.importorskip("soundfile")
    path = tmp_path / "four.flac"
    data = numpy.sin(numpy.arange(4000).reshape(1000, 4) / 7.0) * 0.9
    soundfile.write(path, data, 44100, subtype="PCM_24")
    samples, rate = tondra.read_wave(path)
    expected, expected_rate = soundfile.read(path, always_2d=True)
    assert samples.shape == (1000, 4) and samples.dtype == numpy.float64
    assert numpy.array_equal(samples, expected * 32768) and rate == expected_rate
    column, _ = tondra.read_wave(path, channel=2)
    assert numpy.array_equal(column, expected[:, 2] * 32768)
    with pytest.raises(tondra.WaveError, match="there is no channel 5 among its 4"):
        tondra.read_wave(path, channel=4)


@pytest.mark.parametrize("format, subtype, values", [
    ("WAV", "PCM_16", [0, 1, -32768, 32767]),
    ("WAV", "PCM_24", [0, 1.5, -32768, 32767.99609375]),
    ("WAV", "FLOAT", [0, 1.5, -32768, 65536.25]),
    ("FLAC", "PCM_16", [0, 1, -32768, 32767]),
    ("FLAC", "PCM_24", [0, 0.25, -32768, 100.5]),
])
def test_write_wave_keeps_the_samples_as_they_are(tmp_path, format, subtype, values):
    soundfile = pytest.importorskip("soundfile")
    path = tmp_path / f"x.{format.lower()}"
    tondra.write_wave(path, values, 8000, format=format, subtype=subtype, normalize=False)
    assert soundfile.info(path).subtype == subtype
    back, rate = tondra.read_wave(path, "left")
    assert list(back) == values and rate == 8000
    assert list(soundfile.read(path)[0] * 32768) == values


def test_write_wave_refuses_what_the_format_cannot_hold(tmp_path):
    path = tmp_path / "x.wav"
    with pytest.raises(tondra.WaveError, match="beyond the 16-bit range"):
        tondra.write_wave(path, [40000.0], 8000, normalize=False)
    with pytest.raises(tondra.WaveError, match="FLAC holds 16- or 24-bit samples"):
        tondra.write_wave(tmp_path / "x.flac", [1.0], 8000, subtype="FLOAT")
    with pytest.raises(ValueError):
        tondra.write_wave(path, [1.0], 8000, subtype="PCM_8")
    assert not path.exists()
    session = tondra.Session()
    session.run("!create(s; 4; 0.001234)")
    with pytest.warns(UserWarning, match="at 810 Hz: the interval 0.001234 gives 810.373 Hz"):
        session.write_wave("s", tmp_path / "s.wav")


@pytest.mark.parametrize("container", ["FLAC", "MP3"])
@pytest.mark.parametrize("damage", ["cut", "garbage"])
def test_a_damaged_file_loads_up_to_the_damage_with_a_note(tmp_path, container, damage):
    soundfile = pytest.importorskip("soundfile")
    whole = tmp_path / f"whole.{container.lower()}"
    data = numpy.sin(numpy.arange(88200).reshape(44100, 2) / 9.0) * 0.5
    soundfile.write(whole, data, 44100, format=container)
    bytes_ = whole.read_bytes()[:whole.stat().st_size // 3]
    if damage == "garbage":
        bytes_ += numpy.random.default_rng(5).integers(0, 256, 20000, dtype=numpy.uint8).tobytes()
    path = tmp_path / f"damaged.{container.lower()}"
    path.write_bytes(bytes_)
    claimed = soundfile.info(whole).frames
    with pytest.warns(UserWarning) as notes:
        samples, _ = tondra.read_wave(path)
    n = len(samples)
    assert 0 < n < claimed // 2
    note = str(notes[0].message)
    assert note.startswith(f"{path} ") and f"reading stopped at frame {n} of {claimed}" in note
    with pytest.warns(UserWarning, match=f"reading stopped at frame {n} of {claimed}"):
        column, _ = tondra.read_wave(path, channel="right")
    assert numpy.array_equal(column, samples[:, 1])
    done = tondra_run("--import", f"x={path}", "--channel", "right", "--list-signals", script="")
    assert done.returncode == 0
    assert f"Note: {note}\n" in done.stderr.decode()
    assert done.stdout.decode().split("\t")[1] == str(n)


# The message counts channels from 1, as tondra-run's --channel does.
@pytest.mark.parametrize("fixture, channels, channel, cli_channel, named", [
    ("u8_mono.wav", 1, 5, "6", 6), ("u8_mono.wav", 1, "right", "right", 2),
    ("s16_stereo.wav", 2, 2, "3", 3)])
def test_a_channel_the_file_lacks_is_refused(fixture, channels, channel, cli_channel, named):
    path = WAVE_DATA / fixture
    message = f"^Can not load {path}: there is no channel {named} among its {channels}$"
    with pytest.raises(tondra.WaveError, match=message):
        tondra.read_wave(path, channel)
    with pytest.raises(tondra.WaveError, match=message):
        tondra.Session().read_wave("x", path, channel)
    done = tondra_run("--import", f"x={path}", "--channel", cli_channel, script="")
    assert done.returncode == 3
    assert done.stderr.decode() == f"Error: {message[1:-1]}\n"


def test_files_are_taken_as_soundfile_takes_them(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    data = numpy.array([[0, 100], [-32768, 32767], [5, -5]], dtype=float)
    wrote = {}
    for name, open_target in [
            ("str", lambda p: str(p)), ("bytes", lambda p: os.fsencode(p)),
            ("path", lambda p: p), ("binary file", lambda p: open(p, "wb"))]:
        path = tmp_path / f"{name.replace(' ', '_')}.flac"
        target = open_target(path)
        tondra.write_wave(target, data, 8000, normalize=False)
        if hasattr(target, "close"):
            target.close()
        wrote[name] = path.read_bytes()
    memory = io.BytesIO(b"head")
    memory.seek(4)
    tondra.write_wave(memory, data, 8000, format="FLAC", normalize=False)
    assert memory.getvalue()[4:] == wrote["str"]
    assert len(set(wrote.values())) == 1
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(f"{n.replace(' ', '_')}.flac" for n in wrote)

    path = tmp_path / "str.flac"
    read_r, write_w = os.pipe()
    os.write(write_w, path.read_bytes())
    os.close(write_w)
    for source in [str(path), os.fsencode(path), path, open(path, "rb"),
                   io.BytesIO(path.read_bytes()), open(read_r, "rb")]:
        samples, rate = tondra.read_wave(source)
        assert numpy.array_equal(samples, data) and rate == 8000, source
    # A compressed file's descriptor is that of its compressed bytes, and a
    # strided view is no run of bytes: both are read as what they give.
    with gzip.open(tmp_path / "str.flac.gz", "wb") as packed:
        packed.write(path.read_bytes())

    class Strided(io.RawIOBase):
        def read(self, size=-1):
            doubled = numpy.repeat(numpy.frombuffer(path.read_bytes(), numpy.uint8), 2)
            return memoryview(doubled)[::2]

    for source in [gzip.open(tmp_path / "str.flac.gz", "rb"), Strided()]:
        samples, rate = tondra.read_wave(source)
        assert numpy.array_equal(samples, data) and rate == 8000, source
    (tmp_path / "str.flac.gz").unlink()
    # A file object is read from its position, and left at its end.
    prefixed = tmp_path / "prefixed.bin"
    prefixed.write_bytes(b"JUNK" + path.read_bytes())
    with open(prefixed, "rb") as file:
        file.read(4)
        assert numpy.array_equal(tondra.read_wave(file)[0], data)
        assert file.tell() == prefixed.stat().st_size
    prefixed.unlink()
    strange = tmp_path / os.fsdecode(b"\xff.wav")
    tondra.write_wave(os.fsencode(strange), data[:, 0], 8000, normalize=False)
    assert list(tondra.read_wave(os.fsencode(strange), 0)[0]) == list(data[:, 0])

    session = tondra.Session()
    session.read_wave("s", io.BytesIO(path.read_bytes()), "right")
    assert list(session.signals["s"].samples) == list(data[:, 1])
    out = io.BytesIO()
    session.write_wave("s", out, format="FLAC", normalize=False)
    assert list(tondra.read_wave(io.BytesIO(out.getvalue()), 0)[0]) == list(data[:, 1])
    with pytest.raises(tondra.WaveError, match="^Can not load <BytesIO>: not a sound file"):
        tondra.read_wave(io.BytesIO(b"junk"))
    with pytest.raises(TypeError, match="binary mode"):
        tondra.read_wave(io.StringIO("text"))


@pytest.mark.parametrize("shape", [(1000, 2), (1000, 1), (1000, 5), (1000,)])
@pytest.mark.parametrize("container", ["WAV", "FLAC"])
def test_write_wave_writes_what_read_wave_reads(tmp_path, shape, container):
    soundfile = pytest.importorskip("soundfile")
    path = tmp_path / f"x.{container.lower()}"
    data = numpy.round(numpy.sin(numpy.arange(numpy.prod(shape)).reshape(shape) / 5.0) * 20000)
    tondra.write_wave(path, data, 44100, normalize=False)
    back, rate = tondra.read_wave(path)
    assert rate == 44100 and numpy.array_equal(back, data.reshape(1000, -1))
    assert soundfile.info(path).channels == (shape[1] if len(shape) == 2 else 1)
    tondra.write_wave(path, back, rate)
    normalised, _ = tondra.read_wave(path)
    assert numpy.abs(normalised).max() == 32767
    assert numpy.array_equal(normalised, numpy.trunc(back * (32767 / numpy.abs(back).max())))
    with pytest.raises(ValueError):
        tondra.write_wave(path, numpy.zeros((2, 2, 2)), 8000)


def test_write_wave_rounds_a_fractional_rate_with_a_warning(tmp_path):
    path = tmp_path / "x.wav"
    with pytest.warns(UserWarning, match=f"^Saved {path} at 44101 Hz: the interval .* gives 44100.7 Hz, rounded$"):
        tondra.write_wave(path, [0.0, 1.0], 44100.7)
    assert tondra.read_wave(path)[1] == 44101
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tondra.write_wave(path, [0.0, 1.0], 44100.0)
    with pytest.raises(ValueError):
        tondra.write_wave(path, [0.0, 1.0], float("nan"))


def test_stop_ends_a_read_that_waits_for_a_fifos_writer(tmp_path):
    fifo = tmp_path / "in.wav"
    os.mkfifo(fifo)
    session = tondra.Session()
    failure = []

    def read():
        try:
            session.read_wave("x", fifo)
        except tondra.WaveError as error:
            failure.append(str(error))

    reader = threading.Thread(target=read)
    reader.start()
    time.sleep(0.3)
    assert reader.is_alive(), "the read did not wait for a writer"
    session.stop()
    reader.join(timeout=10)
    assert not reader.is_alive() and failure == ["Stopped"]
    assert "x" not in session.signals
