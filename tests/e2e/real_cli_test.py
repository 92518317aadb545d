#!/usr/bin/env python3
"""Two real `claude` sessions in one directory, run offline against a loopback stand-in of the
model API, as `fernbeacon list --json` sees them: one renamed, one held at a permission prompt.

Usage: real_cli_test.py FERNBEACON_BINARY. Exits 77 (skipped) when the CLI cannot be installed.
"""
import contextlib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

VERSION = "2.1.332"
SKIPPED = 77
API_KEY = "sk-ant-api03-fernbeacon-offline-test-0123456789abcdef"
RENAMED_PROMPT = "Say hello to the first session"
TOOL_PROMPT = "Make a folder for the second session"
NEW_NAME = "renamed-by-test"


def cli_works(claude):
    try:
        return subprocess.run([claude, "--version"], capture_output=True, text=True,
                              timeout=60).stdout.startswith(VERSION)
    except (OSError, subprocess.SubprocessError):
        return False


def installed_cli():
    """The pinned CLI from a cache that outlives the build tree, installed there on first use."""
    cache_root = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache")
    cache = cache_root / "fernbeacon-tests" / f"claude-code-{VERSION}"
    claude = cache / "node_modules" / ".bin" / "claude"
    if not cli_works(claude):
        shutil.rmtree(cache, ignore_errors=True)  # an install that no longer runs
        with contextlib.suppress(OSError, subprocess.SubprocessError):
            subprocess.run(["npm", "install", "--prefix", cache, "--no-save", "--no-audit",
                            "--no-fund", "--loglevel=error",
                            f"@anthropic-ai/claude-code@{VERSION}"],
                           timeout=300, stdin=subprocess.DEVNULL)
    if not cli_works(claude):
        print(f"skipped: the claude CLI {VERSION} could not be installed")
        sys.exit(SKIPPED)
    return claude


def streamed(model, block, delta):
    """A whole reply of one content block as the server-sent events of a streaming answer."""
    usage = {"input_tokens": 4200, "output_tokens": 1, "cache_read_input_tokens": 0,
             "cache_creation_input_tokens": 0}
    stop = "tool_use" if block["type"] == "tool_use" else "end_turn"
    return "".join(f"event: {event['type']}\ndata: {json.dumps(event)}\n\n" for event in [
        {"type": "message_start", "message": {
            "id": "msg_stand_in", "type": "message", "role": "assistant", "model": model,
            "content": [], "stop_reason": None, "stop_sequence": None, "usage": usage}},
        {"type": "content_block_start", "index": 0, "content_block": block},
        {"type": "content_block_delta", "index": 0, "delta": delta},
        {"type": "content_block_stop", "index": 0},
        {"type": "message_delta", "delta": {"stop_reason": stop, "stop_sequence": None},
         "usage": {"output_tokens": 12}},
        {"type": "message_stop"}])


class ModelStandIn(BaseHTTPRequestHandler):
    """Titles the session after its prompt, asks for a writing shell command when the tool prompt
    comes without a tool result yet, and otherwise answers with one line of text."""

    def do_POST(self):
        request = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))) or "{}")
        blocks = [block for message in request.get("messages", [])
                  for block in (message["content"] if isinstance(message["content"], list)
                                else [{"type": "text", "text": message["content"]}])]
        text = "\n".join(block.get("text", "") for block in blocks)
        if "Write the title" in text:
            prompt = re.search(r"<session>\s*(.*?)\s*</session>", text, re.S)
            reply = json.dumps({"title": "About: " + (prompt.group(1) if prompt else "?")})
        elif TOOL_PROMPT in text and not any(b.get("type") == "tool_result" for b in blocks):
            tool = {"type": "tool_use", "id": "toolu_stand_in", "name": "Bash", "input": {}}
            arguments = {"command": "mkdir made-by-the-tool", "description": "Make a folder"}
            body = streamed(request.get("model"), tool,
                            {"type": "input_json_delta", "partial_json": json.dumps(arguments)})
            return self.answer(body)
        else:
            reply = "Hello from the stand-in."
        self.answer(streamed(request.get("model"), {"type": "text", "text": ""},
                             {"type": "text_delta", "text": reply}))

    def answer(self, body):
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *_):
        pass


def wait_for(what, condition, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def read_json(path):
    try:
        return json.loads(Path(path).read_text())
    except (OSError, ValueError):
        return None  # absent, or caught mid-rewrite


def records(transcript, kind):
    found = []
    for line in transcript.read_text().splitlines():
        try:
            record = json.loads(line)
        except ValueError:
            continue  # still being appended
        if record.get("type") == kind:
            found.append(record)
    return found


class Harness:
    def __init__(self, root, claude):
        self.claude = claude
        self.home, self.config, self.project = root / "home", root / "config", root / "project"
        for folder in (self.home, self.config, self.project, root / "tmp"):
            folder.mkdir()
        self.socket = root / "tmux.sock"
        self.pids = []
        # With a config directory set, the CLI reads its state file there, not in $HOME.
        (self.config / ".claude.json").write_text(json.dumps({
            "hasCompletedOnboarding": True,
            "projects": {str(self.project): {"hasTrustDialogAccepted": True}},
            "customApiKeyResponses": {"approved": [API_KEY[-20:]], "rejected": []}}))
        self.server = ThreadingHTTPServer(("127.0.0.1", 0), ModelStandIn)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("XDG_", "TMUX", "CLAUDE", "ANTHROPIC"))}
        self.env.update(HOME=str(self.home), CLAUDE_CONFIG_DIR=str(self.config),
                        TMPDIR=str(root / "tmp"), DISABLE_AUTOUPDATER="1",
                        ANTHROPIC_BASE_URL=f"http://127.0.0.1:{self.server.server_port}",
                        ANTHROPIC_API_KEY=API_KEY)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *arguments],
                              env=self.env, check=True, capture_output=True, text=True,
                              timeout=20).stdout.strip()

    def start_session(self):
        """Starts a CLI in a new tmux window; gives its pane and its registry entry once idle."""
        command = f"exec {shlex.quote(str(self.claude))} --permission-mode default"
        start = (["new-session", "-d", "-s", "cli", "-x", "160", "-y", "50"] if not self.pids
                 else ["new-window", "-t", "cli"])
        pane = self.tmux(*start, "-P", "-F", "#{pane_id}", "-c", str(self.project), command)
        entry = wait_for("a new registry file", lambda: next(
            (entry for entry in map(read_json, (self.config / "sessions").glob("*.json"))
             if entry and entry.get("pid") not in self.pids and entry.get("status") == "idle"),
            None))
        self.pids.append(entry["pid"])
        return pane, entry

    def registry(self, entry):
        return read_json(self.config / "sessions" / f"{entry['pid']}.json") or {}

    def transcript(self, entry):
        return wait_for("the transcript", lambda: next(
            (self.config / "projects").glob(f"*/{entry['sessionId']}.jsonl"), None))

    def type_line(self, pane, text):
        self.tmux("send-keys", "-t", pane, "-l", text)
        wait_for(f"'{text}' on screen", lambda: text in self.tmux("capture-pane", "-p", "-t", pane))
        self.tmux("send-keys", "-t", pane, "Enter")

    def print_screens(self):
        for pane in self.tmux("list-panes", "-a", "-F", "#{pane_id}").split():
            print(f"--- pane {pane}:\n" + self.tmux("capture-pane", "-p", "-t", pane))

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=20)
        for pid in self.pids:  # a CLI that outlives its terminal
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        self.server.shutdown()


def scenario(harness, fernbeacon):
    renamed_pane, renamed = harness.start_session()
    harness.type_line(renamed_pane, RENAMED_PROMPT)
    renamed_transcript = harness.transcript(renamed)
    wait_for("the first reply", lambda: records(renamed_transcript, "assistant")
             and harness.registry(renamed).get("status") == "idle")
    harness.type_line(renamed_pane, f"/rename {NEW_NAME}")

    waiting_pane, waiting = harness.start_session()
    harness.type_line(waiting_pane, TOOL_PROMPT)
    wait_for("the permission prompt", lambda: harness.registry(waiting).get("status") == "waiting")
    waiting_transcript = harness.transcript(waiting)

    # Both in one directory: only the pid and the session's id tell their transcripts apart.
    assert renamed["cwd"] == waiting["cwd"] == str(harness.project)
    wait_for("the rename", lambda: records(renamed_transcript, "custom-title"))
    for transcript, prompt in ((renamed_transcript, RENAMED_PROMPT),
                               (waiting_transcript, TOOL_PROMPT)):
        wait_for("an ai-title", lambda: records(transcript, "ai-title"))
        # The CLI may write the conversation after its metadata, even after it starts waiting.
        wait_for(f"'{prompt}' in its transcript", lambda: prompt in [
            record["message"]["content"] for record in records(transcript, "user")])

    model = records(renamed_transcript, "assistant")[-1]["message"]["model"]
    listing = subprocess.run([fernbeacon, "list", "--json"], env=harness.env,
                             capture_output=True, text=True, timeout=60)
    assert listing.returncode == 0, listing.stderr
    live = {session["pid"]: session for session in json.loads(listing.stdout)["live"]
            if session["pid"] in harness.pids}
    expected = {
        renamed["pid"]: {"sessionId": renamed["sessionId"], "firstPrompt": RENAMED_PROMPT,
                         "customTitle": NEW_NAME, "aiTitle": "About: " + RENAMED_PROMPT,
                         "model": model, "status": "idle", "waitingFor": None},
        waiting["pid"]: {"sessionId": waiting["sessionId"], "firstPrompt": TOOL_PROMPT,
                         "customTitle": None, "aiTitle": "About: " + TOOL_PROMPT,
                         "model": model, "status": "waiting", "waitingFor": "permission prompt"}}
    shown = {pid: {key: live.get(pid, {}).get(key, "(absent)") for key in fields}
             for pid, fields in expected.items()}
    assert shown == expected, f"listed {json.dumps(shown)}\nexpected {json.dumps(expected)}"


def main():
    fernbeacon = Path(sys.argv[1]).resolve()
    claude = installed_cli()
    # The tmux server is a daemon of its own: a terminated run must still end it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    with tempfile.TemporaryDirectory(prefix="fernbeacon-e2e-") as root:
        harness = Harness(Path(root).resolve(), claude)  # the CLI records resolved paths
        try:
            scenario(harness, fernbeacon)
        except BaseException:
            harness.print_screens()
            raise
        finally:
            harness.close()


if __name__ == "__main__":
    main()
