"""Runs a tool's main in the test's own process, as its command line would."""

import contextlib
import io


def run_tool(module, *args):
    """Runs module's main on args; returns (exit status, stdout, stderr)."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            status = module.main([str(a) for a in args])
        except SystemExit as exit:
            status = exit.code
    return status, out.getvalue(), err.getvalue()
