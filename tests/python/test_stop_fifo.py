"""session.stop() reaches a wave file written to a FIFO that no one reads."""
import os
import threading
import time

import pytest

import tondra


@pytest.mark.parametrize("reader", ["none", "idle"])
def test_stop_ends_a_write_that_waits_for_a_fifo(tmp_path, reader):
    fifo = tmp_path / "pipe.wav"
    os.mkfifo(fifo)
    # An idle reader opens the FIFO and never reads: the write fills it.
    idle = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK) if reader == "idle" else None
    s = tondra.Session()
    s.run("!create(x; 2^20; 1/44100)\n!Fill(x; 0.5)")
    failure = []

    def write():
        try:
            s.write_wave("x", str(fifo))
        except tondra.WaveError as error:
            failure.append(str(error))

    writer = threading.Thread(target=write)
    writer.start()
    time.sleep(0.3)
    assert writer.is_alive(), "the write did not wait for the FIFO"
    s.stop()
    writer.join(timeout=10)
    assert not writer.is_alive(), "stop() did not reach the write"
    assert failure == ["Stopped"]
    if idle is not None:
        os.close(idle)
