"""scripts/ctest-failures on small outputs of failed tests (in ctest_failures/): each is named by
the test that failed or was running when its program ended, with the line that says why."""
import os
import subprocess
import sys
import tempfile
import unittest
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.environ.get("CAMTOOLS_SOURCE", os.path.join(HERE, "..", "..")), "scripts", "ctest-failures")
FIXTURES = os.path.join(HERE, "ctest_failures")


def report_line(output, name="corvane_test", verdict="Failed"):
    """The script's line for one failed test with that output and ctest's verdict in the log."""
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "ctest.xml")
        log = os.path.join(work, "ctest.log")
        with open(report, "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="t" tests="2" failures="1">\n'
                    f'<testcase name="passing" classname="passing" status="run"><system-out>[ RUN      ] A.Error\n'
                    f'</system-out></testcase>\n<testcase name="{name}" classname="{name}" status="fail">'
                    f'<failure message=""/><system-out>{escape(output)}</system-out></testcase>\n</testsuite>\n')
        with open(log, "w") as f:
            f.write(f"1/2 Test #1: passing .....   Passed    0.10 sec\n"
                    f"2/2 Test #2: {name} ........***{verdict}  120.05 sec\n")
        lines = subprocess.run([sys.executable, SCRIPT, report, log], check=True, capture_output=True,
                               text=True).stdout.splitlines()
        return [line.replace(log, "LOG") for line in lines]


def fixture(name):
    with open(os.path.join(FIXTURES, name)) as f:
        return f.read()


class CtestFailures(unittest.TestCase):
    def test_each_output_names_its_failed_test_and_why(self):
        cases = [
            ("gtest_failure.txt", "Failed", "HdsSet.RepliesInOrder failed: "
             r"Z:\work\tests\corvane\management\HdsSetTest.cpp:88: Failure Expected equality of these values:"),
            ("asan_abort.txt", "Failed", "HdsSet.ReplyAfterClose was running when the program ended: "
             "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x55d1c2a0 "
             "bp 0x7ffd5a10 sp 0x7ffd5a08"),
            ("hang.txt", "Timeout", "Container.CancelledDialogsReturnCancelled was running when the program ended"),
            ("ubsan.txt", "Failed", "Recv.LengthOfLargeFrame was running when the program ended: "
             "codec/RecvStream.cpp:42:17: runtime error: left shift of 200 by 24 places cannot be represented "
             "in type 'int'"),
            ("script_failure.txt", "Failed", "FAILED: cn: the program wrote no layout ()"),
        ]
        for name, verdict, message in cases:
            with self.subTest(name):
                self.assertEqual(report_line(fixture(name), verdict=verdict),
                                 [f"corvane_test: {verdict}: {message} (log: LOG)"])

    def test_a_crash_after_a_failure_names_both_tests(self):
        output = ("[ RUN      ] A.First\nx.cpp:3: Failure\nValue of: ok\n[  FAILED  ] A.First (1 ms)\n"
                  "[ RUN      ] A.Second\nwine: Unhandled page fault on read access to 0000000000000000\n")
        self.assertEqual(report_line(output), [
            "corvane_test: Failed: A.First failed; A.Second was running when the program ended: "
            "wine: Unhandled page fault on read access to 0000000000000000 (log: LOG)"])

    def test_a_report_after_every_test_passed_is_named(self):
        output = ("[ RUN      ] A.First\n[       OK ] A.First (1 ms)\n[  PASSED  ] 1 test.\n\n"
                  "==77==ERROR: LeakSanitizer: detected memory leaks\n")
        self.assertEqual(report_line(output),
                         ["corvane_test: Failed: ==77==ERROR: LeakSanitizer: detected memory leaks (log: LOG)"])

    def test_output_without_a_telling_line_gives_its_last_line(self):
        self.assertEqual(report_line("starting\nstopped at step 3\n\n"),
                         ["corvane_test: Failed: stopped at step 3 (log: LOG)"])
        self.assertEqual(report_line(""), ["corvane_test: Failed: (no output) (log: LOG)"])


if __name__ == "__main__":
    unittest.main()
