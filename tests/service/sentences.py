"""The web API's frequent sentences: each user's personal book and the signed
"userFrequentPhrase" action that reads and changes it, with the one-time
upload of a client's local sentences ("sync_group", "sync_phrase"), and the
web sites' sentences of "getFrequentPhrase".

Every "userFrequentPhrase" request carries userid, companyid, time and
signature = md5("%d%d%s%d" % (userid, companyid, key, time)) in lower-case
hex; a wrong signature is refused with errorInfo no="1101", a time further
than TIME_WINDOW seconds from the service's clock with no="1102". Standard
library only; the caller holds no lock (the book has its own).
"""

from __future__ import annotations

import hashlib
import threading
import time
import xml.etree.ElementTree as ET
from typing import Any, Callable, Dict, List, Optional, Tuple
from xml.sax.saxutils import escape, quoteattr

SIGNING_KEY = "5e0a1c7b93d4"  # the client's default ApiSigningKey
TIME_WINDOW = 300
ERR_SIGNATURE = 1101
ERR_EXPIRED = 1102
ERR_MISSING = 1201  # a required value is missing or empty
ERR_NO_GROUP = 1202
ERR_NO_PHRASE = 1203
ERR_UPLOAD_FIRST = 1502  # the user's local sentences are to be uploaded first
ERR_BAD_UPLOAD = 1503


def signature(user_id: int, company_id: int, key: str, when: int) -> str:
    return hashlib.md5(("%d%d%s%d" % (user_id, company_id, key, when)).encode("utf-8")).hexdigest()


def error_reply(number: int, message: str) -> bytes:
    return ("<data><errorInfo no=%s message=%s/></data>" % (quoteattr(str(number)), quoteattr(message))).encode()


def _el(name: str, value: Any) -> str:
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def _int(text: Optional[str]) -> Optional[int]:
    try:
        return int((text or "").strip())
    except ValueError:
        return None


class SentenceBook:
    """Every user's personal groups and sentences, and who is due for the one-time upload."""

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.key = SIGNING_KEY
        self.clock: Callable[[], float] = time.time
        self.reset()

    def reset(self) -> None:
        with self.lock:
            # user id -> {"groups": {id: name}, "phrases": {id: {groupid, title, content}}}
            self.users: Dict[int, Dict[str, Dict[int, Any]]] = {}
            self.upload_due: set = set()
            self.syncs: Dict[str, int] = {"sync_group": 0, "sync_phrase": 0}
            self.next_group = 1001
            self.next_phrase = 50001

    def book(self, user_id: int) -> Dict[str, Dict[int, Any]]:
        return self.users.setdefault(user_id, {"groups": {}, "phrases": {}})

    def snapshot(self, user_id: int) -> Dict[str, Any]:
        """The user's book as JSON-friendly lists, in id order."""
        with self.lock:
            b = self.book(user_id)
            return {
                "groups": [{"id": i, "name": n} for i, n in sorted(b["groups"].items())],
                "phrases": [dict(p, id=i) for i, p in sorted(b["phrases"].items())],
                "upload_due": user_id in self.upload_due,
                "syncs": dict(self.syncs),
            }

    def set_upload_due(self, user_id: int, due: bool) -> None:
        with self.lock:
            (self.upload_due.add if due else self.upload_due.discard)(user_id)

    # ---- the signed action

    def check(self, query: Dict[str, str]) -> Tuple[Optional[int], Optional[bytes]]:
        """The user id of a correctly signed, timely request; else the refusal."""
        user, company, when = _int(query.get("userid")), _int(query.get("companyid")), _int(query.get("time"))
        if user is None or company is None or when is None:
            return None, error_reply(ERR_MISSING, "userid, companyid and time are required")
        if query.get("signature", "") != signature(user, company, self.key, when):
            return None, error_reply(ERR_SIGNATURE, "signature mismatch")
        if abs(self.clock() - when) > TIME_WINDOW:
            return None, error_reply(ERR_EXPIRED, "request expired")
        return user, None

    def user_action(self, query: Dict[str, str], form: Dict[str, str]) -> bytes:
        user, refusal = self.check(query)
        if refusal is not None:
            return refusal
        act = query.get("act", "")
        handler = getattr(self, "_act_" + act, None)
        if handler is None:
            return error_reply(ERR_MISSING, "unknown act")
        with self.lock:
            return handler(user, form)

    def _act_checkout_list(self, user: int, form: Dict[str, str]) -> bytes:
        if user in self.upload_due:
            return error_reply(ERR_UPLOAD_FIRST, "upload the local sentences first")
        b = self.book(user)
        groups = []
        for gid, name in sorted(b["groups"].items()):
            items = "".join("<item>%s%s%s%s</item>" % (_el("id", pid), _el("groupid", gid), _el("title", p["title"]),
                                                       _el("content", p["content"]))
                            for pid, p in sorted(b["phrases"].items()) if p["groupid"] == gid)
            groups.append("<item>%s%s%s</item>" % (_el("id", gid), _el("name", name),
                                                   "<phrase>%s</phrase>" % items if items else ""))
        return ("<data><UserFrequentPhraseGroup>%s</UserFrequentPhraseGroup></data>" % "".join(groups)).encode()

    @staticmethod
    def _group_reply(gid: int) -> bytes:
        return ("<data><phraseGroup>%s</phraseGroup></data>" % _el("groupId", gid)).encode()

    @staticmethod
    def _phrase_reply(pid: int) -> bytes:
        return ("<data><phrase>%s</phrase></data>" % _el("phraseId", pid)).encode()

    def _act_add_group(self, user: int, form: Dict[str, str]) -> bytes:
        name = form.get("group_name", "")
        if not name:
            return error_reply(ERR_MISSING, "group name is empty")
        gid = self.next_group
        self.next_group += 1
        self.book(user)["groups"][gid] = name
        return self._group_reply(gid)

    def _act_upd_group(self, user: int, form: Dict[str, str]) -> bytes:
        gid, name = _int(form.get("group_id")), form.get("group_name", "")
        b = self.book(user)
        if gid not in b["groups"]:
            return error_reply(ERR_NO_GROUP, "no such group")
        if not name:
            return error_reply(ERR_MISSING, "group name is empty")
        b["groups"][gid] = name
        return self._group_reply(gid)

    def _act_del_group(self, user: int, form: Dict[str, str]) -> bytes:
        gid = _int(form.get("group_id"))
        b = self.book(user)
        if gid not in b["groups"]:
            return error_reply(ERR_NO_GROUP, "no such group")
        del b["groups"][gid]
        b["phrases"] = {i: p for i, p in b["phrases"].items() if p["groupid"] != gid}
        return self._group_reply(gid)

    def _act_add_phrase(self, user: int, form: Dict[str, str]) -> bytes:
        gid = _int(form.get("group_id"))
        b = self.book(user)
        if gid not in b["groups"]:
            return error_reply(ERR_NO_GROUP, "no such group")
        if not form.get("content"):
            return error_reply(ERR_MISSING, "content is empty")
        pid = self.next_phrase
        self.next_phrase += 1
        b["phrases"][pid] = {"groupid": gid, "title": form.get("title", ""), "content": form["content"]}
        return self._phrase_reply(pid)

    def _act_upd_phrase(self, user: int, form: Dict[str, str]) -> bytes:
        gid, pid = _int(form.get("group_id")), _int(form.get("phrase_id"))
        b = self.book(user)
        if pid not in b["phrases"]:
            return error_reply(ERR_NO_PHRASE, "no such sentence")
        if gid not in b["groups"]:
            return error_reply(ERR_NO_GROUP, "no such group")
        b["phrases"][pid] = {"groupid": gid, "title": form.get("title", ""), "content": form.get("content", "")}
        return self._phrase_reply(pid)

    def _act_del_phrase(self, user: int, form: Dict[str, str]) -> bytes:
        pid = _int(form.get("phrase_id"))
        b = self.book(user)
        if pid not in b["phrases"]:
            return error_reply(ERR_NO_PHRASE, "no such sentence")
        del b["phrases"][pid]
        return self._phrase_reply(pid)

    @staticmethod
    def _items(document: str, list_name: str) -> Optional[List[ET.Element]]:
        try:
            root = ET.fromstring(document)
        except ET.ParseError:
            return None
        found = root.find(list_name) if root.tag == "data" else None
        return None if found is None else list(found)

    def _act_sync_group(self, user: int, form: Dict[str, str]) -> bytes:
        """Groups whose names the user already has keep their ids: a repeated upload creates nothing twice."""
        items = self._items(form.get("group_data", ""), "phraseGroup")
        if items is None:
            return error_reply(ERR_BAD_UPLOAD, "group_data is not a group document")
        self.syncs["sync_group"] += 1
        b = self.book(user)
        results = []
        for item in items:
            name, local = item.findtext("name") or "", _int(item.findtext("localGid"))
            if not name or local is None:
                results.append((local or 0, 0, 0))
                continue
            gid = next((i for i, n in b["groups"].items() if n == name), None)
            if gid is None:
                gid = self.next_group
                self.next_group += 1
                b["groups"][gid] = name
            results.append((local, gid, 1))
        self.upload_due.discard(user)
        body = "".join("<item>%s%s%s</item>" % (_el("localGid", l), _el("serverGroupId", g), _el("result", r))
                       for l, g, r in results)
        return ("<data><phraseGroup>%s</phraseGroup></data>" % body).encode()

    def _act_sync_phrase(self, user: int, form: Dict[str, str]) -> bytes:
        """A sentence the group already holds with the same title and text keeps its id."""
        items = self._items(form.get("phrase_data", ""), "phrase")
        if items is None:
            return error_reply(ERR_BAD_UPLOAD, "phrase_data is not a sentence document")
        self.syncs["sync_phrase"] += 1
        b = self.book(user)
        results = []
        for item in items:
            local, gid = _int(item.findtext("localPid")), _int(item.findtext("serverGroupId"))
            title, content = item.findtext("title") or "", item.findtext("content") or ""
            if local is None or gid not in b["groups"]:
                results.append((local or 0, 0, gid or 0, 0))
                continue
            record = {"groupid": gid, "title": title, "content": content}
            pid = next((i for i, p in b["phrases"].items() if p == record), None)
            if pid is None:
                pid = self.next_phrase
                self.next_phrase += 1
                b["phrases"][pid] = record
            results.append((local, pid, gid, 1))
        body = "".join("<item>%s%s%s%s</item>" % (_el("localPid", l), _el("serverPhraseId", p),
                                                  _el("serverGroupId", g), _el("result", r))
                       for l, p, g, r in results)
        return ("<data><phrase>%s</phrase></data>" % body).encode()


def website_reply(groups: List[Dict[str, Any]]) -> bytes:
    """getFrequentPhrase: the groups of one web site with their sentences."""
    out = []
    for g in groups:
        site = g.get("websiteid", 0)
        phrases = "".join("<item>%s%s%s%s%s</item>" % (_el("id", p["id"]), _el("websiteid", site),
                                                       _el("groupid", g["id"]), _el("title", p.get("title", "")),
                                                       _el("content", p.get("content", "")))
                          for p in g.get("phrases", []))
        out.append("<item>%s%s%s%s%s</item>" % (_el("id", g["id"]), _el("name", g.get("name", "")),
                                                _el("count", len(g.get("phrases", []))), _el("websiteid", site),
                                                "<phrase>%s</phrase>" % phrases if phrases else ""))
    return ("<data><frequentPhraseGroup>%s</frequentPhraseGroup></data>" % "".join(out)).encode()
