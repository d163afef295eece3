# SPDX-License-Identifier: MIT
"""Threads: eight converting the bundled documents together get what one gets alone, and a
conversion does not hold the interpreter lock."""

import gc
import os
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import vs_html
from conftest import DOCUMENTS


def convert_all():
    return [(vs_html.text(d, links=True), [str(c) for c in vs_html.calls(d)]) for d in DOCUMENTS]


def test_eight_threads_give_the_same_results():
    expected = convert_all()
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda _: convert_all(), range(8)))
    for result in results:
        assert result == expected


def test_a_conversion_lets_other_threads_run():
    document = b"<p>" + b"many words in a long paragraph " * 600000
    done = threading.Event()
    result = []

    def convert():
        result.append(vs_html.text(document))
        done.set()

    worker = threading.Thread(target=convert)
    steps = 0
    worker.start()
    while not done.is_set():
        steps += 1
    worker.join()
    assert result and result[0].startswith("many words")
    # With the lock held through the conversion, this thread would not have run meanwhile.
    assert steps > 1000


def test_one_stream_taken_on_several_threads_hands_out_each_call_once():
    # As a generator does, a stream refuses a second thread while one takes calls or ends it
    # (the refused thread tries again), so no call is lost or broken.
    document = b"<p>" + b"word " * 20000 + b"</p>"
    expected = [str(c) for c in vs_html.calls(document)]
    stream = vs_html.calls(document)
    taken = []
    refused = []
    unexpected = []

    def take():
        while True:
            try:
                call = next(stream)
            except StopIteration:
                return
            except ValueError:
                refused.append(1)
                continue
            except BaseException as e:  # anything else is a fault
                unexpected.append(e)
                return
            taken.append(str(call))

    threads = [threading.Thread(target=take) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert unexpected == []
    assert sorted(taken) == sorted(expected)
    stream.close()


EXITING_WITH_DAEMONS = r"""
import threading, time, vs_html
doc = b"<p>" + b"word " * 2000
stream = vs_html.calls(b"<p>" + b"word " * 2000000)
def convert():
    while True:
        vs_html.text(doc)
def take():
    for _ in stream:
        pass
for target in [convert] * 4 + [take]:
    threading.Thread(target=target, daemon=True).start()
time.sleep(0.2)
"""


def test_the_interpreter_ends_cleanly_while_daemon_threads_convert():
    # Daemon threads that take the interpreter lock back as it ends are ended there: not with
    # the process aborted ("terminate called ...").
    for _ in range(4):
        done = subprocess.run([sys.executable, "-c", EXITING_WITH_DAEMONS],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        assert done.returncode == 0, done.stderr.decode()


def test_a_stream_in_a_forked_child_is_refused_not_hung():
    # The conversion thread is not in the child: taking calls there is an error, and dropping
    # the stream there waits for no thread.
    stream = vs_html.calls(b"<p>" + b"word " * 200000)
    next(stream)
    pid = os.fork()
    if pid == 0:
        status = 1
        try:
            for _ in stream:
                pass
        except vs_html.Error:
            status = 0
        except BaseException:
            pass
        del stream
        gc.collect()
        os._exit(status)
    for _ in range(200):
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise AssertionError("the child hung")
    assert os.waitstatus_to_exitcode(status) == 0
    assert sum(1 for _ in stream) > 1000
