"""The first use of the module on several threads at once never hangs: 200
fresh processes of each pattern of thread_start_cases.py."""
import pytest

import thread_start_cases

RUNS = 200


@pytest.mark.parametrize("pattern", sorted(thread_start_cases.PATTERNS))
def test_first_use_on_many_threads(pattern):
    failures = thread_start_cases.run_many(pattern, RUNS)
    assert failures == [], f"{len(failures)} of {RUNS}: {failures[0]}"
