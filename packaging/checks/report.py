"""What the checks written in Python share: each fault that a check finds
is said as lib.sh's fail says it, after FAILED:, all of them before the
check fails, and a check that finds none says what it saw."""
import sys

faults = []


def fault(text):
    faults.append(text)


def finish(passed):
    for text in faults:
        print(f"FAILED: {text}", file=sys.stderr)
    if faults:
        sys.exit(1)
    print(passed)
