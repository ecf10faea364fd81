"""Visitor sign-in notices ("CLESIGN") for the client's decoder tests.

The four texts are written the way the service writes them: each is the
<value> element that Python's xmlrpc.client makes of one struct. Run as a
program (python3 -m service.sign_in_samples from tests/), it prints one JSON
line: {case name: hex of the whole command frame}.
"""

from __future__ import annotations

import json
import sys
import xmlrpc.client
from typing import Any, Dict

from .wire import CLERK, VISITOR, ContactKey, VisitorSignInNotifyCommand


def value_text(value: Any) -> str:
    """The <value> element of one XML-RPC value, as xmlrpc.client writes it."""
    text = xmlrpc.client.dumps((value,))
    start = text.index("<value>")
    end = text.rindex("</value>") + len("</value>")
    return text[start:end]


VISITOR_CARD = {
    "id": 1, "type": "", "name": "王小明", "membername": "xm", "telephonenumber": "010-1234",
    "visitorid": 4242, "websiteid": 77, "identity": 2, "mobilephone": "138", "faxnumber": "",
    "qq": "10001", "msn": "m@x", "email": "a@b.c", "address": "北京 & <路>", "company": "Co",
    "remarks": "r", "wangwang": "ww", "updatetime": 5, "createtime": 6,
}
VISITOR_STATE = {"id": 2, "type": "", "state": 1, "visitorid": 4242, "websiteid": 77}
WEB_RECORD = {
    "id": 3, "type": "", "visitorid": 4242, "webname": "首页", "weburl": "http://shop.test/?a=1&b=2",
    "inserttime": 1700000000, "outtime": 0, "referece": "http://search.test/", "keyword": "鞋",
    "keywordusercount": 9, "visitorip": "10.1.2.3", "websiteid": 77, "area1": "北京", "area2": "",
}
VISIT_COUNT = {"visitorid": 4242, "visitpage": "http://shop.test/p"}


def notice(info: str, state: str, record: str, count: str) -> VisitorSignInNotifyCommand:
    return VisitorSignInNotifyCommand(
        receiver=ContactKey(CLERK, 5), sender=ContactKey(CLERK, 0), visitor_id=4242, referrer="r",
        second_text="s", sign_in_value=1, website_id=77, visitor_info=info, visitor_state=state,
        web_record=record, visit_count=count,
    )


def samples() -> Dict[str, VisitorSignInNotifyCommand]:
    card, state = value_text(VISITOR_CARD), value_text(VISITOR_STATE)
    record, count = value_text(WEB_RECORD), value_text(VISIT_COUNT)
    return {
        "full": notice(card, state, record, count),
        # Members the service leaves out keep their defaults.
        "sparse": notice(value_text({"visitorid": 9}), value_text({"visitorid": 9}), "", count),
        "no_visitor": notice(value_text({"name": "anon"}), value_text({"state": 1, "visitorid": 0}), "", ""),
        "card_id_as_string": notice(value_text(dict(VISITOR_CARD, visitorid="4242")), state, record, count),
        "state_not_a_struct": notice(card, value_text([1, 2]), record, count),
        "count_not_xml": notice(card, state, record, "<value><struct><member>"),
        "record_wrong_string": notice(card, state, value_text(dict(WEB_RECORD, webname=7)), count),
        "empty": notice("", "", "", ""),
        # What the simulated service's scripted visitor sends when it arrives.
        "world": world_notice(),
    }


def world_notice() -> VisitorSignInNotifyCommand:
    """The sign-in of the world's first scripted visitor (70101), built as the launcher builds it."""
    from . import world
    actions = world.VisitorActions(world.World())
    ((tag, fields),) = actions.step({"visitor": 70101, "do": "arrive", "page": "首页"})
    assert tag == "CLESIGN"
    return VisitorSignInNotifyCommand(receiver=ContactKey(CLERK, world.DEMO_UID),
                                      sender=ContactKey(VISITOR, 70101), **fields)


def main() -> int:
    print(json.dumps({name: cmd.encode().hex() for name, cmd in samples().items()}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
