"""The web API's company clerk list: the clerks with their state and the
number of visitors they talk with, given only for the session's token."""

import unittest
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

from . import web_services, world

ATTRIBUTES = ("UserId", "ClerkId", "ClerkName", "ClerkNickName", "TalkVisitorCount", "Status")


class CompanyClerkListTest(unittest.TestCase):
    def setUp(self):
        self.server = web_services.start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.base = "http://127.0.0.1:%d" % self.server.port

    def clerk_list(self, token=web_services.TOKEN, cfgid="7"):
        query = {"c": "ApiClient", "a": "getClerkList", "tokenkey": token}
        if cfgid is not None:
            query["cfgid"] = cfgid
        with urllib.request.urlopen(self.base + "/index.php?" + urllib.parse.urlencode(query), timeout=10) as reply:
            return ET.fromstring(reply.read())

    def test_the_session_gets_every_clerk_with_each_attribute(self):
        root = self.clerk_list()
        clerks = list(root)
        self.assertEqual(len(clerks), 5)
        for clerk in clerks:
            self.assertEqual(sorted(clerk.attrib), sorted(ATTRIBUTES))
        self.assertEqual({c.get("Status") for c in clerks}, {"0", "1", "2", "3"})

    def test_a_wrong_token_or_a_missing_module_gets_error_info(self):
        for what, token, cfgid in (("wrong token", "nope", "7"), ("no token", "", "7"), ("no module", web_services.TOKEN, None),
                                   ("module not a number", web_services.TOKEN, "7x")):
            with self.subTest(what):
                root = self.clerk_list(token, cfgid)
                self.assertEqual([e.tag for e in root], ["errorInfo"])

    def test_with_a_world_the_list_follows_the_clerks_live_state(self):
        w = world.World()
        self.server.state.company_clerks = w.company_clerks
        root = self.clerk_list()
        by_user = {int(c.get("UserId")): c for c in root}
        self.assertEqual(set(by_user), {int(c["userid"]) for c in w.data["clerks"]})
        self.assertEqual(by_user[5002].get("ClerkName"), "李华")
        self.assertEqual(by_user[5002].get("Status"), "1")
        self.assertEqual(by_user[5002].get("TalkVisitorCount"), "1")
        w.state_of(9002)["state"] = 3
        by_user = {int(c.get("UserId")): c for c in self.clerk_list()}
        self.assertEqual(by_user[5002].get("Status"), "3")

    def test_names_with_markup_arrive_as_the_same_text(self):
        hostile = '<b>"A&B"</b>'
        self.server.state.own_company_clerks[1]["ClerkName"] = hostile
        names = [c.get("ClerkName") for c in self.clerk_list()]
        self.assertIn(hostile, names)


if __name__ == "__main__":
    unittest.main()
