#!/usr/bin/env python3
"""vesk's own sound against a real PulseAudio server: a loopback page plays a
tone in vesk while another program plays too; vesk's stream goes to the
chosen output at the chosen volume and mute, the other program's stream
stays as it was, a device the person picks for vesk in the mixer becomes
vesk's choice, and the choice holds after a restart.

Usage (under xvfb-run, beside a private server that has the sinks
"vesk_un", the default, and "vesk_deux"):
  tests/e2e/pulse_session.sh python3 tests/e2e/sound.py build/vesk
"""
import http.server
import io
import json
import math
import os
import struct
import subprocess
import sys
import threading
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (takes the program's path from the command line)


def tone(seconds=2, rate=44100, freq=440):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(seconds * rate):
            v = int(12000 * math.sin(2 * math.pi * freq * i / rate))
            frames += struct.pack("<hh", v, v)
        w.writeframes(bytes(frames))
    return out.getvalue()


TONE = tone()
PAGE = b"""<!doctype html><title>tone</title><body style="background:#22aa66">
<audio id="a" src="/tone.wav" autoplay loop></audio>
<script>document.addEventListener("click", () => document.getElementById("a").play());</script>"""


class Tone(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body, kind = (TONE, "audio/wav") if self.path == "/tone.wav" else (PAGE, "text/html")
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def sink_inputs():
    out = subprocess.run(["pactl", "-f", "json", "list", "sink-inputs"], capture_output=True, text=True).stdout
    return json.loads(out or "[]")


def sinks():
    out = subprocess.run(["pactl", "-f", "json", "list", "sinks"], capture_output=True, text=True).stdout
    return {s["index"]: s["name"] for s in json.loads(out or "[]")}


def where(stream):
    """(sink name, volume percents, muted) of a sink input."""
    vol = sorted({v["value_percent"] for v in stream["volume"].values()})
    return sinks().get(stream["sink"]), vol, stream["mute"]


class Sound(run.VeskCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tone_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Tone)
        cls.tone_url = f"http://127.0.0.1:{cls.tone_server.server_address[1]}/"
        threading.Thread(target=cls.tone_server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.tone_server.shutdown()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        # Another program playing on the default output all along.
        self.other = subprocess.Popen(["paplay", "--raw", "--client-name=autre", "/dev/zero"])
        self.assertTrue(run.wait_for(lambda: self.others(), 30), "the other program does not play")

    def tearDown(self):
        self.other.kill()
        self.other.wait()
        super().tearDown()

    def settings(self):
        path = os.path.join(self.dir, "Vesk-data", "reglages.json")
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def write_settings(self, values):
        with open(os.path.join(self.dir, "Vesk-data", "reglages.json"), "w", encoding="utf-8") as f:
            json.dump(values, f)

    @staticmethod
    def vesks():
        return [s for s in sink_inputs() if s["properties"].get("application.name") == "vesk"
                and s["properties"].get("vesk.run")]

    @staticmethod
    def others():
        return [s for s in sink_inputs() if not s["properties"].get("vesk.run")]

    def assert_other_untouched(self):
        others = self.others()
        self.assertEqual(len(others), 1, others)
        self.assertEqual(where(others[0]), ("vesk_un", ["100%"], False))
        self.assertNotEqual(others[0]["properties"].get("application.name"), "vesk")

    def play(self):
        p = self.start(self.tone_url)
        self.assertTrue(self.shows("#22aa66", "tone", 30))
        self.click_content()
        return p

    def wait_vesk_at(self, want, timeout=40):
        ok = run.wait_for(lambda: [where(s) for s in self.vesks()] == [want], timeout)
        self.assertTrue(ok, f"vesk's streams: {[where(s) for s in self.vesks()]}, wanted {want}")

    def test_vesks_sound_goes_where_chosen_and_nothing_else_moves(self):
        self.write_settings({"audio_device": "vesk_deux", "audio_volume": 30, "audio_mute": True})
        first = self.play()
        self.wait_vesk_at(("vesk_deux", ["30%"], True))
        stream = self.vesks()[0]
        self.assertEqual(stream["properties"].get("application.icon_name"), "vesk")
        self.assert_other_untouched()

        # The person sends vesk elsewhere in the desktop's mixer: vesk keeps it.
        subprocess.run(["pactl", "move-sink-input", str(stream["index"]), "vesk_un"], check=True)
        self.assertTrue(run.wait_for(lambda: self.settings().get("audio_device") == "vesk_un", 30),
                        self.settings().get("audio_device"))
        self.wait_vesk_at(("vesk_un", ["30%"], True))
        self.assert_other_untouched()

        # Back again after a restart.
        first.terminate()
        first.wait(timeout=30)
        self.assertTrue(run.wait_for(lambda: not self.vesks(), 30))
        self.write_settings(dict(self.settings(), audio_volume=55, audio_mute=False))
        self.play()
        self.wait_vesk_at(("vesk_un", ["55%"], False))
        self.assert_other_untouched()

    def test_an_unplugged_output_leaves_the_default_playing_until_it_returns(self):
        self.write_settings({"audio_device": "vesk_deux"})
        self.play()
        self.wait_vesk_at(("vesk_deux", ["100%"], False))
        module = next(s["owner_module"] for s in json.loads(subprocess.run(
            ["pactl", "-f", "json", "list", "sinks"], capture_output=True, text=True).stdout)
            if s["name"] == "vesk_deux")
        subprocess.run(["pactl", "unload-module", str(module)], check=True)
        self.wait_vesk_at(("vesk_un", ["100%"], False))
        run.wait_for(lambda: False, 2)  # time enough for a wrong adoption to be saved
        self.assertEqual(self.settings().get("audio_device"), "vesk_deux")
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=vesk_deux"],
                       check=True, capture_output=True)
        self.wait_vesk_at(("vesk_deux", ["100%"], False))
        self.assertEqual(self.settings().get("audio_device"), "vesk_deux")
        self.assert_other_untouched()

    def test_an_unknown_device_leaves_the_default_playing(self):
        self.write_settings({"audio_device": "debranchee", "audio_volume": 70})
        self.play()
        self.wait_vesk_at(("vesk_un", ["70%"], False))
        self.assert_other_untouched()
        self.assertEqual(self.settings().get("audio_device"), "debranchee")


def load_tests(loader, tests, pattern):
    # Only this file's tests, not those of the class it builds on.
    names = [n for n in Sound.__dict__ if n.startswith("test_")]
    return unittest.TestSuite(Sound(n) for n in names)


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} ran, {failed} failed")
    sys.exit(1 if failed else 0)
