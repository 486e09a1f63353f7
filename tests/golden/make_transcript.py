#!/usr/bin/env python3
"""Plays one seeded run through velquor-headless and writes its transcript: every command sent ("> ")
and the answer that came back ("< "). The game tests replay the commands and compare every answer, so a
change of behaviour anywhere in a run shows up as a diff of this file.

    tests/golden/make_transcript.py build/native/apps/headless/velquor-headless 7 > tests/golden/run-seed-7.transcript

Rerun it after an intended change of behaviour or content, and read the diff before committing it."""
import json
import subprocess
import sys
import tempfile

binary, seed = sys.argv[1], sys.argv[2]
data_dir = tempfile.mkdtemp(prefix="velquor-golden-")
game = subprocess.Popen([binary, "--seed", seed, "--data-dir", data_dir, "--offline"],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
out = []


def send(command, record=True):
    line = json.dumps(command, ensure_ascii=False, separators=(",", ":"))
    game.stdin.write(line + "\n")
    game.stdin.flush()
    answer = game.stdout.readline().rstrip("\n")
    if record:
        out.append("> " + line)
        out.append("< " + answer)
    return json.loads(answer)


def peek(path):
    """Looks without recording: deciding what to press is the player's business, not the transcript's."""
    answer = send({"cmd": "tree", "path": path}, record=False)
    return answer.get("tree")


def shown(path):
    node = peek(path)
    return bool(node and node["shown"] and not node.get("disabled", False))


def press(path):
    return send({"cmd": "press", "path": path})


def text(path):
    send({"cmd": "tree", "path": path})


def answer_popups():
    for response in ("ThreatPopup/BribeButton", "ThreatPopup/HackedButton", "ThreatPopup/HideButton", "ThreatPopup/DIYButton"):
        if shown(response):
            text("ThreatMessage")
            press(response)
            text("ThreatMessage")
            press("ThreatPopup/ThreatCloseButton")
            break
    for close in ("HorseRacePopup/ButtonCloseRace", "LotteryPopup/LotteryCloseButton", "AutoSellPopup/CloseAutosSellButton"):
        if shown(close):
            text(close.split("/")[0])
            press(close)


press("ButtonSkipLogin")
press("NoticePopup/CloseButton")
press("StartRunButton")
row = "DitchWeed"
for day in range(29):
    if shown(row + "/Button"):
        press(row + "/Button")
        if shown(row + "/ButtonBuy"):
            press(row + "/ButtonBuy")
            slider = peek(row + "/QuantitySlider")
            if slider["shown"]:
                send({"cmd": "slide", "path": row + "/QuantitySlider", "value": slider["max"]})
            press(row + "/ButtonConfirm")
        send({"cmd": "back"})
    answer_popups()
    press("ButtonTravel")
    press("TravelButton1")
    answer_popups()
    if shown(row + "/Button"):
        press(row + "/Button")
        if shown(row + "/ButtonSell"):
            press(row + "/ButtonSell")
            press(row + "/ButtonConfirm")
        send({"cmd": "back"})
    answer_popups()
    send({"cmd": "state"})
    send({"cmd": "log"})
press("ButtonMessage")
for k in range(3):
    text("MessagesVBox/MessageTitle[%d]" % k)
    text("MessagesVBox/MessageBody[%d]" % k)
press("MessagesCloseButton")
press("ButtonFinish")
text("LabelCashOutMessage")
press("CashOutConfirm")
text("LabelEndTitle")
text("LabelEndMessage")
send({"cmd": "type", "path": "LineEditRunName", "text": "Golden"})
press("ButtonEndRun")
press("ExitRun")
send({"cmd": "state"})
send({"cmd": "quit"})
game.wait(timeout=10)
print("\n".join(out))
