"""The web API's sentence endpoints: signed personal sentences, the one-time
upload and the web sites' sentences, over HTTP as the client speaks them."""

import json
import time
import unittest
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

from . import sentences, web_services, world

USER, COMPANY = 5001, 77


class SentenceEndpointsTest(unittest.TestCase):
    def setUp(self):
        self.server = web_services.start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.base = "http://127.0.0.1:%d" % self.server.port

    def get(self, path, form=None):
        data = urllib.parse.urlencode(form).encode() if form is not None else None
        with urllib.request.urlopen(self.base + path, data=data, timeout=10) as reply:
            return ET.fromstring(reply.read())

    def act(self, act, form=None, when=None, key=sentences.SIGNING_KEY, user=USER):
        when = int(time.time()) if when is None else when
        query = urllib.parse.urlencode({"c": "ApiClient", "a": "userFrequentPhrase", "userid": user,
                                        "companyid": COMPANY, "time": when,
                                        "signature": sentences.signature(user, COMPANY, key, when), "act": act})
        return self.get("/index.php?" + query, form)

    def book(self, user=USER):
        with urllib.request.urlopen(self.base + "/control/sentences?user=%d" % user, timeout=10) as reply:
            return json.loads(reply.read())

    def error_no(self, root):
        info = root.find("errorInfo")
        return None if info is None else int(info.get("no"))

    def test_signature_and_time_are_checked(self):
        cases = [
            ("wrong key", dict(key="000000000000"), sentences.ERR_SIGNATURE),
            ("ten minutes old", dict(when=int(time.time()) - 600), sentences.ERR_EXPIRED),
            ("ten minutes ahead", dict(when=int(time.time()) + 600), sentences.ERR_EXPIRED),
            ("correct", {}, None),
        ]
        for what, args, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.error_no(self.act("checkout_list", **args)), expected)
        # A signature made for another user does not pass for this one.
        when = int(time.time())
        query = urllib.parse.urlencode({"c": "ApiClient", "a": "userFrequentPhrase", "userid": USER + 1,
                                        "companyid": COMPANY, "time": when,
                                        "signature": sentences.signature(USER, COMPANY, sentences.SIGNING_KEY, when),
                                        "act": "add_group"})
        self.assertEqual(self.error_no(self.get("/index.php?" + query, {"group_name": "x"})), sentences.ERR_SIGNATURE)
        self.assertEqual(self.book(USER + 1)["groups"], [])

    def test_groups_and_sentences_are_added_changed_moved_and_deleted(self):
        first = int(self.act("add_group", {"group_name": "常用 & 问候"}).findtext("phraseGroup/groupId"))
        second = int(self.act("add_group", {"group_name": "b"}).findtext("phraseGroup/groupId"))
        pid = int(self.act("add_phrase", {"group_id": first, "title": "t=1", "content": "a&b"}).findtext("phrase/phraseId"))
        self.act("upd_group", {"group_id": second, "group_name": "售后"})
        self.act("upd_phrase", {"group_id": second, "phrase_id": pid, "title": "t2", "content": "c"})
        listed = self.act("checkout_list")
        groups = listed.findall("UserFrequentPhraseGroup/item")
        self.assertEqual([g.findtext("name") for g in groups], ["常用 & 问候", "售后"])
        self.assertIsNone(groups[0].find("phrase"))
        self.assertEqual(groups[1].findtext("phrase/item/content"), "c")
        self.act("del_phrase", {"phrase_id": pid})
        self.act("del_group", {"group_id": first})
        self.assertEqual(self.book()["groups"], [{"id": second, "name": "售后"}])
        self.assertEqual(self.book()["phrases"], [])

    def test_changes_of_unknown_records_are_refused(self):
        for act, form, expected in [("upd_group", {"group_id": 9, "group_name": "x"}, sentences.ERR_NO_GROUP),
                                    ("add_phrase", {"group_id": 9, "content": "x"}, sentences.ERR_NO_GROUP),
                                    ("del_phrase", {"phrase_id": 9}, sentences.ERR_NO_PHRASE),
                                    ("add_group", {"group_name": ""}, sentences.ERR_MISSING)]:
            with self.subTest(act):
                self.assertEqual(self.error_no(self.act(act, form)), expected)

    def test_upload_due_answers_1502_until_the_groups_arrive_and_repeats_create_nothing_twice(self):
        urllib.request.urlopen(self.base + "/control/upload_due?user=%d&due=1" % USER, timeout=10).read()
        self.assertEqual(self.error_no(self.act("checkout_list")), 1502)
        groups = "<data><phraseGroup><item><name>默认分组</name><localGid>1</localGid></item></phraseGroup></data>"
        for _ in range(2):
            reply = self.act("sync_group", {"group_data": groups})
            self.assertEqual(reply.findtext("phraseGroup/item/result"), "1")
            gid = int(reply.findtext("phraseGroup/item/serverGroupId"))
            phrases = ("<data><phrase><item><title/><content>x &amp; y</content><localPid>4</localPid>"
                       "<serverGroupId>%d</serverGroupId></item></phrase></data>" % gid)
            self.assertEqual(self.act("sync_phrase", {"phrase_data": phrases}).findtext("phrase/item/result"), "1")
        self.assertIsNone(self.error_no(self.act("checkout_list")))
        book = self.book()
        self.assertEqual(len(book["groups"]), 1)
        self.assertEqual([p["content"] for p in book["phrases"]], ["x & y"])
        self.assertEqual(book["syncs"], {"sync_group": 2, "sync_phrase": 2})
        self.assertEqual(self.error_no(self.act("sync_group", {"group_data": "not xml"})), sentences.ERR_BAD_UPLOAD)

    def test_web_site_sentences(self):
        root = self.get("/index.php?c=ApiClient&a=getFrequentPhrase&cfgid=1&companyid=77&webid=3")
        groups = root.findall("frequentPhraseGroup/item")
        self.assertEqual([(g.findtext("id"), g.findtext("count"), g.findtext("websiteid")) for g in groups],
                         [("31", "2", "3"), ("32", "0", "3")])
        self.assertEqual(groups[0].findtext("phrase/item/content"), "您好 & 欢迎")
        self.assertEqual(self.get("/index.php?c=ApiClient&a=getFrequentPhrase&webid=99").findall(
            "frequentPhraseGroup/item"), [])


class WorldSentencesTest(unittest.TestCase):
    def test_each_site_has_its_own_and_renumbering_follows(self):
        w = world.World()
        self.assertEqual([g["id"] for g in w.website_phrase_groups(301)], [701, 702])
        self.assertEqual({g["websiteid"] for g in w.website_phrase_groups(302)}, {302})
        self.assertIsNone(w.website_phrase_groups(999))
        moved = world.World(world.renumber_sites(world.demo_data(), [11, 12]))
        self.assertEqual([g["id"] for g in moved.website_phrase_groups(12)], [703])
        self.assertEqual(moved.website_phrase_groups(12)[0]["websiteid"], 12)


if __name__ == "__main__":
    unittest.main()
