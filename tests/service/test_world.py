"""The world answers the clerk's work managers as the client reads them.

The load after sign-in is walked the way the client walks it (own record, web
sites, then per site invitation settings, groups and their clerks, clerks
without group, visitors with their details, file groups, files and chat
types), through an XML-RPC round trip, and every reply is checked against the
remote API schema (member types) and against the rest of the world (ids that
refer to each other).
"""

import copy
import unittest
import xmlrpc.client
from typing import Any, Dict, List

from service import world

# Every remote operation the work managers and the clerk's own record call
# while loading and serving (entity, op).
MANAGER_CALLS = [
    ("ClerkInfo", "checkoutInfoByUserId"), ("ClerkInfo", "checkoutWebSiteList"),
    ("WebSite", "getInviteWdCfg"), ("WebSite", "checkoutClerkGroupList"), ("ClerkGroupInfo", "checkoutClerkList"),
    ("WebSite", "getNoGroupClerk"), ("ClerkState", "checkout"), ("WebSite", "checkOnlientVisitor"),
    ("VisitorInfo", "checkout"), ("VisitCount", "checkout"), ("VisitorState", "checkout"), ("WebRecord", "checkout"),
    ("VisitorInfo", "checkoutProductList"), ("Products", "checkoutList"), ("WebSite", "checkoutFreFileGroup"),
    ("WebSite", "checkoutFreFileList"), ("ChatType", "checkoutList"), ("VisitorState", "updateState"),
    ("VisitCount", "DirectChatting"), ("VisitorInfo", "AlterIdentity"), ("VisitorInfo", "Alter"),
    ("VisitorInfo", "bulksUpdateProducts"), ("ChatRecord", "Add"), ("ChatRecord", "checkout"),
    ("RecordState", "Add"), ("DealRecord", "Add"), ("ChatRecord", "checkRecordByTime"), ("DealRecord", "checkList"),
]


class WorldClient:
    """Calls the world as the remote API server does, through the XML-RPC codec."""

    def __init__(self, test: unittest.TestCase, w: world.World) -> None:
        self.test, self.world, self.methods = test, w, []

    def __call__(self, entity: str, op: str, this: Dict[str, Any], **params: Any) -> Dict[str, Any]:
        method = f"CVZBase{entity}__{op}"
        self.methods.append(method)
        self.test.assertTrue(self.world.handles(method), method)
        body = xmlrpc.client.dumps(({"this": this, "tokenkey": "t", **params},), method)
        args, _ = xmlrpc.client.loads(body)
        reply = self.world.answer(method, args)
        wire = xmlrpc.client.dumps((reply,), methodresponse=True)
        (read,), _ = xmlrpc.client.loads(wire)
        self.check_types(entity, op, read)
        return read

    def check_types(self, entity: str, op: str, reply: Dict[str, Any]) -> None:
        schema_ = world.schema()
        self.check_struct(entity, reply["this"], f"{entity}__{op} this")
        for item in schema_[entity]["operations"][op]["reply"]:
            name, _, kind = item.partition(":")
            where = f"{entity}__{op} {name}"
            value = reply.get(name)
            if value is None:
                continue  # absent: the client reads the default
            if kind.startswith("list<"):
                self.test.assertIsInstance(value, list, where)
                for element in value:
                    self.check_struct(kind[5:-1], element, where)
            elif kind in schema_:
                self.check_struct(kind, value, where)
            else:
                self.test.assertIs(type(value), int if kind.startswith("int") else str, where)

    def check_struct(self, entity: str, value: Any, where: str) -> None:
        self.test.assertIsInstance(value, dict, where)
        members = world.schema()[entity]["members"]
        for name, member in value.items():
            self.test.assertIn(name, members, f"{where}: {entity} has no member {name}")
            self.test.assertIs(type(member), int if members[name] == "int" else str, f"{where}.{name}")


class WorldLoadTest(unittest.TestCase):
    def walk(self, data: Dict[str, Any]) -> Dict[str, List[Any]]:
        """The load of the demo clerk, checking every reference on the way; what was seen."""
        w = world.World(data)
        call = WorldClient(self, w)
        clerk_ids = {c["id"] for c in data["clerks"]}
        product_ids = {p["id"] for p in data["products"]}
        seen: Dict[str, List[Any]] = {k: [] for k in ("sites", "groups", "shown", "visitors", "files", "types")}

        me = call("ClerkInfo", "checkoutInfoByUserId", {"userid": world.DEMO_UID})
        self.assertEqual((me["err"], me["this"]["id"]), (0, world.DEMO_CLERK_ID))
        products = call("Products", "checkoutList", {"companyid": me["this"]["companyid"]})["productsList"]
        self.assertEqual({p["id"] for p in products}, product_ids)
        sites = call("ClerkInfo", "checkoutWebSiteList", {"id": world.DEMO_CLERK_ID})["websitelist"]
        self.assertTrue(sites)
        for site in sites:
            sid = site["id"]
            seen["sites"].append(sid)
            self.assertEqual(site["companyid"], world.COMPANY_ID)
            invite = call("WebSite", "getInviteWdCfg", {"id": sid}, InviteWd={"websiteid": sid})
            self.assertEqual((invite["err"], invite["InviteWd"]["websiteid"]), (0, sid))

            groups = call("WebSite", "checkoutClerkGroupList", {"id": sid})["WebSiteClerkGroup"]
            for group in groups:
                self.assertEqual(group["websiteid"], sid)
                seen["groups"].append(group["id"])
                listed = call("ClerkGroupInfo", "checkoutClerkList", {"id": group["id"], "websiteid": sid})
                self.assertEqual(listed["err"], 0)
                states = {s["clerkid"]: s for s in listed["ClerkStateList"]}
                for clerk in listed["ClerkList"]:
                    self.assertIn(clerk["id"], clerk_ids)
                    self.assertIn(clerk["id"], states, "every listed clerk has its state")
                    seen["shown"].append((group["id"], clerk["id"]))
            ungrouped = call("WebSite", "getNoGroupClerk", {"id": sid})["clerkList"]
            in_groups = {c for g, c in seen["shown"] if g in {x["id"] for x in groups}}
            for clerk in ungrouped:
                self.assertNotIn(clerk["id"], in_groups, "a clerk without group is in no group of the site")
                seen["shown"].append((-sid, clerk["id"]))
            for clerk_id in {c for _, c in seen["shown"]}:
                clerk = w.clerk(clerk_id)
                state = call("ClerkState", "checkout", {"clerkid": clerk_id})
                self.assertEqual((state["err"], state["this"]["clerkid"]), (0, clerk_id))
                again = call("ClerkInfo", "checkoutInfoByUserId", {"userid": clerk["userid"]})
                self.assertEqual(again["this"]["id"], clerk_id)

            visitors = call("WebSite", "checkOnlientVisitor", {"id": sid}, err=0)["visitorList"]
            for card in visitors:
                vid = card["visitorid"]
                seen["visitors"].append(vid)
                self.assertEqual(card["websiteid"], sid)
                full = call("VisitorInfo", "checkout", {"visitorid": vid})["this"]
                self.assertEqual((full["visitorid"], full["name"]), (vid, card["name"]))
                count = call("VisitCount", "checkout", {"visitorid": vid})
                self.assertEqual(count["this"]["visitorid"], vid)
                self.assertIn(count["this"]["recepclerkid"], clerk_ids | {0})
                state = call("VisitorState", "checkout", {"visitorid": vid})["this"]
                self.assertEqual((state["visitorid"], state["websiteid"]), (vid, sid))
                self.assertIn(state["state"], (1, 2, 3, 4))
                if state["state"] == 2:
                    self.assertIn(count["this"]["recepclerkid"], clerk_ids, "a conversation has its clerk")
                for page in count["visitPages"]:
                    record = call("WebRecord", "checkout", {"visitorid": vid, "id": page["id"]})
                    self.assertEqual((record["err"], record["this"]), (0, page))
                    self.assertEqual((page["visitorid"], page["websiteid"]), (vid, sid))
                if count["visitPages"]:
                    self.assertEqual(count["this"]["visitpage"], count["visitPages"][-1]["weburl"])
                bought = call("VisitorInfo", "checkoutProductList", {"visitorid": vid})["productList"]
                self.assertTrue({p["id"] for p in bought} <= product_ids)

            file_groups = call("WebSite", "checkoutFreFileGroup", {"id": sid})["FreFileGroupList"]
            self.assertTrue(all(g["websiteid"] == sid for g in file_groups))
            for f in call("WebSite", "checkoutFreFileList", {"id": sid})["FrequentFile"]:
                self.assertEqual(f["websiteid"], sid)
                self.assertIn(f["groupid"], {g["id"] for g in file_groups}, "a file's group is of its site")
                seen["files"].append(f["id"])
            types = call("ChatType", "checkoutList", {"websiteid": sid})["chatTypeList"]
            for t in types:
                self.assertEqual(t["websiteid"], sid)
                self.assertIn(t["parentid"], {0} | {x["id"] for x in types})
                seen["types"].append(t["id"])
        self.assertEqual(len(seen["visitors"]), len(set(seen["visitors"])), "a visitor is on one site")
        self.assertEqual(len(seen["files"]), len(set(seen["files"])))
        return seen

    def test_the_demo_world_loads_whole_and_consistent(self) -> None:
        data = world.demo_data()
        seen = self.walk(data)
        self.assertEqual(seen["sites"], [301, 302])
        self.assertIn((-302, 9005), seen["shown"], "a clerk without group")
        self.assertEqual(sorted(seen["visitors"]), [70001, 70002, 70003, 70004], "the off-line ones are not listed")
        self.assertEqual(len(seen["files"]), len(data["files"]))
        self.assertEqual(len(seen["types"]), len(data["chat_types"]))
        states = {world.World(data).clerk_record(c)["state"] for c in data["clerks"]}
        self.assertTrue({0, 1, 2, 6} <= states, "colleagues in several states")

    def test_a_scaled_world_loads_whole_and_consistent(self) -> None:
        for sites, colleagues, visitors in ((1, 10, 100), (5, 40, 300)):
            with self.subTest(sites=sites, colleagues=colleagues, visitors=visitors):
                data = world.scaled_data(sites, colleagues, visitors)
                seen = self.walk(data)
                self.assertEqual(len(seen["sites"]), sites)
                self.assertEqual(len(seen["visitors"]), visitors)
                self.assertEqual({c for _, c in seen["shown"]}, {c["id"] for c in data["clerks"]})

    def test_visitors_came_a_little_before_the_services_clock(self) -> None:
        now = 1_800_000_000
        for name, data in (("demo", world.demo_data(now)), ("scaled", world.scaled_data(2, 4, 50, now=now))):
            with self.subTest(name):
                for v in data["visitors"]:
                    times = [v["visit"]["intime"], v["createtime"]] + [p["inserttime"] for p in v["pages"]]
                    self.assertTrue(all(now - 3600 <= t <= now for t in times), (v["visitorid"], now, times))
                    self.assertEqual([p["inserttime"] for p in v["pages"]],
                                     sorted(p["inserttime"] for p in v["pages"]), "pages in the order opened")
                stays = {now - v["visit"]["intime"] for v in data["visitors"]}
                self.assertGreater(len(stays), len(data["visitors"]) // 2, "stays of different lengths")
        # What happens later is stamped with the world's clock.
        clock = [now + 500]
        w = world.World(world.demo_data(now), clock=lambda: clock[0])
        world.VisitorActions(w).step({"visitor": 70101, "do": "arrive", "page": "首页"})
        visitor = w.visitor(70101)
        self.assertEqual((visitor["visit"]["intime"], visitor["pages"][-1]["inserttime"]), (now + 500, now + 500))
        clock[0] += 60
        world.VisitorActions(w).step({"visitor": 70101, "do": "leave"})
        self.assertEqual(w.visitor(70101)["visit"]["outtime"], now + 560)

    def test_visitor_names_leave_the_word_visitor_to_the_client(self) -> None:
        # The client writes "访客" before a name ("访客刘女士请求对话!").
        for data in (world.demo_data(), world.scaled_data(2, 4, 50)):
            names = [v["name"] for v in data["visitors"]]
            self.assertEqual([n for n in names if "访客" in n], [])
            self.assertEqual(len(set(names)), len(names), "names tell the visitors apart")

    def test_renumbered_sites_keep_every_reference(self) -> None:
        cases = [([12, 7], [12, 7]), ([12, 7, 3], [12, 7, 3]), ([5], [5])]
        for ids, expected in cases:
            with self.subTest(ids=ids):
                data = world.renumber_sites(world.demo_data(), ids)
                seen = self.walk(data)
                self.assertEqual(seen["sites"], expected)
                self.assertEqual(sorted(data["invite_configs"], key=int), sorted(map(str, ids), key=int))
                self.assertTrue(all(v["websiteid"] in ids for v in data["visitors"]))
        # The sites that go take their visitors, groups and files with them.
        one = world.renumber_sites(world.demo_data(), [5])
        self.assertEqual({v["websiteid"] for v in one["visitors"]}, {5})
        self.assertEqual([g["id"] for g in one["groups"]], [401])
        self.assertEqual(world.World(one).mini_window_flags([5, 301, 302]), {5: 1})

    def test_every_manager_call_is_answered_by_the_world(self) -> None:
        for entity, op in MANAGER_CALLS:
            with self.subTest(f"{entity}__{op}"):
                self.assertTrue(world.World.handles(f"CVZBase{entity}__{op}"))
                self.assertIn(op, world.schema()[entity]["operations"])

    def test_a_web_site_sends_lantype_as_text(self) -> None:
        reply = WorldClient(self, world.World())("WebSite", "checkout", {"id": 301})
        self.assertEqual(reply["this"]["lantype"], "0")

    def test_unknown_records_answer_not_found(self) -> None:
        call = WorldClient(self, world.World())
        cases = [("WebSite", "getInviteWdCfg", {"id": 999}), ("VisitorInfo", "checkout", {"visitorid": 1}),
                 ("VisitCount", "checkout", {"visitorid": 1}), ("VisitorState", "checkout", {"visitorid": 1}),
                 ("WebRecord", "checkout", {"visitorid": 70001, "id": 1}),
                 ("VisitorInfo", "checkoutProductList", {"visitorid": 1})]
        for entity, op, this in cases:
            with self.subTest(f"{entity}__{op}"):
                self.assertEqual(call(entity, op, this)["err"], world.ERR_NOT_FOUND)
        # The refresh of the all-sites entry: no such site, so nobody is on line there.
        self.assertEqual(call("WebSite", "checkOnlientVisitor", {"id": -1}, err=0)["visitorList"], [])


class WorldChangeTest(unittest.TestCase):
    def setUp(self) -> None:
        self.events: List[Any] = []
        self.world = world.World(emit=lambda kind, fields: self.events.append((kind, fields)))
        self.call = WorldClient(self, self.world)

    def test_state_changes_are_kept_and_read_back(self) -> None:
        self.assertEqual(self.call("VisitorState", "updateState", {"visitorid": 70001, "state": 4})["err"], 0)
        self.assertEqual(self.call("VisitorState", "checkout", {"visitorid": 70001})["this"]["state"], 4)
        self.assertEqual(self.call("VisitorState", "updateState", {"visitorid": 70001, "state": 9})["err"],
                         world.ERR_BAD_CALL)
        # Off line: the site's list no longer has the visitor.
        self.call("VisitorState", "updateState", {"visitorid": 70001, "state": 0})
        listed = self.call("WebSite", "checkOnlientVisitor", {"id": 301}, err=0)["visitorList"]
        self.assertNotIn(70001, [v["visitorid"] for v in listed])
        self.assertEqual([f["state"] for k, f in self.events if k == "visitor_state"], [4, 0])

    def test_direct_chat_takes_a_free_visitor_and_names_the_clerk_of_a_taken_one(self) -> None:
        free = self.call("VisitCount", "DirectChatting", {"visitorid": 70001, "recepclerkid": world.DEMO_CLERK_ID})
        self.assertEqual((free["err"], free["otherclerkid"]), (0, world.DEMO_CLERK_ID))
        self.assertEqual(self.call("VisitorState", "checkout", {"visitorid": 70001})["this"]["state"], 2)
        taken = self.call("VisitCount", "DirectChatting", {"visitorid": 70002, "recepclerkid": world.DEMO_CLERK_ID})
        self.assertEqual((taken["err"], taken["otherclerkid"]), (world.ERR_TAKEN, 9002))
        gone = self.call("VisitCount", "DirectChatting", {"visitorid": 70005, "recepclerkid": world.DEMO_CLERK_ID})
        self.assertEqual(gone["err"], world.ERR_NOT_FOUND)

    def test_card_identity_and_products_are_stored(self) -> None:
        # The client sends the whole card; the members it does not set travel
        # at their defaults and must not overwrite what the service knows.
        blank = {name: 0 if kind == "int" else "" for name, kind in world.schema()["VisitorInfo"]["members"].items()}
        self.world.visitor(70003).update(membername="gz_member", ischat=6)
        card = dict(blank, visitorid=70003, websiteid=302, name="新名字", telephonenumber="020-1",
                    mobilephone="139", faxnumber="", qq="1", msn="", email="x@y.z", address="广州",
                    company="某公司", remarks="老客户")
        self.assertEqual(self.call("VisitorInfo", "Alter", card)["err"], 0)
        self.assertEqual(self.call("VisitorInfo", "AlterIdentity",
                                   dict(blank, visitorid=70003, websiteid=302, identity=3))["err"], 0)
        read = self.call("VisitorInfo", "checkout", {"visitorid": 70003})["this"]
        self.assertEqual((read["name"], read["remarks"], read["identity"]), ("新名字", "老客户", 3))
        self.assertEqual((read["membername"], read["ischat"], read["qq"]), ("gz_member", 6, "1"))
        stored = self.call("VisitorInfo", "bulksUpdateProducts", {"visitorid": 70003},
                           productList=[{"id": 803}, {"id": 801}])
        self.assertEqual(stored["err"], 0)
        listed = self.call("VisitorInfo", "checkoutProductList", {"visitorid": 70003})["productList"]
        self.assertEqual([(p["id"], p["name"]) for p in listed], [(803, "运动手环"), (801, "智能手表")])
        unknown = self.call("VisitorInfo", "bulksUpdateProducts", {"visitorid": 70003}, productList=[{"id": 1}])
        self.assertEqual(unknown["err"], world.ERR_BAD_CALL)
        self.assertEqual(len(self.call("VisitorInfo", "checkoutProductList", {"visitorid": 70003})["productList"]), 2)

    def test_chat_records_are_one_store_for_every_clerk_with_state_and_deals(self) -> None:
        content = ('<?xml version="1.0" encoding="utf-8" ?>\n<messagelist>\n    <message from="70002" '
                   'fromtype="1" fromname="李女士" to="5001" totype="0" toname="x" sendtime="5" messagetype="1">'
                   '\n        <m t="&lt;hi&gt;" />\n    </message>\n</messagelist>\n')

        def upload(clerk: int, visitor: int, site: int, end: int, text: str) -> Dict[str, Any]:
            return self.call("ChatRecord", "Add", {"websiteid": site, "clerkid": clerk, "visitorid": visitor,
                                                   "starttime": 5, "endtime": end, "date": end, "employeeid": 0,
                                                   "contentstr": text})

        first = upload(world.DEMO_CLERK_ID, 70002, 301, 100, content)
        self.assertEqual(first["err"], 0)
        self.assertGreater(first["this"]["id"], 0)
        second = upload(9002, 70002, 301, 200, "second")
        upload(9002, 70002, 302, 300, "other site")
        # The latest of the visitor on the asked site, whoever uploaded it; the content byte for byte.
        latest = self.call("ChatRecord", "checkout", {"visitorid": 70002, "websiteid": 301})
        self.assertEqual((latest["err"], latest["this"]["id"], latest["this"]["contentstr"]),
                         (0, second["this"]["id"], "second"))
        self.assertEqual(self.call("ChatRecord", "checkout", {"visitorid": 70002, "websiteid": 302})
                         ["this"]["contentstr"], "other site")
        self.assertEqual(self.call("ChatRecord", "checkout", {"visitorid": 70001, "websiteid": 301})["err"],
                         world.ERR_NOT_FOUND)

        record_id = first["this"]["id"]
        self.assertEqual(self.call("RecordState", "Add", {"recordid": record_id, "state": 2})["err"], 0)
        deal = {"recordid": record_id, "clerkid": world.DEMO_CLERK_ID, "dealstatus": 2, "remark": "备注",
                "dealtime": 150, "chattypename": "未分类"}
        self.assertEqual(self.call("DealRecord", "Add", deal)["err"], 0)
        stored = next(r for r in self.world.snapshot()["chat_records"] if r["id"] == record_id)
        self.assertEqual((stored["contentstr"], stored["state"], stored["clerkid"]),
                         (content, 2, world.DEMO_CLERK_ID))
        self.assertEqual([(d["clerkid"], d["dealstatus"], d["chattypename"], d["remark"]) for d in stored["deals"]],
                         [(world.DEMO_CLERK_ID, 2, "未分类", "备注")])

        # Refused: a record of no clerk, a deal of an unknown clerk, a state of an unknown record.
        self.assertEqual(upload(-1, 70002, 301, 1, "x")["err"], world.ERR_BAD_CALL)
        self.assertEqual(self.call("DealRecord", "Add", dict(deal, clerkid=-7))["err"], world.ERR_BAD_CALL)
        self.assertEqual(self.call("RecordState", "Add", {"recordid": 1, "state": 2})["err"], world.ERR_NOT_FOUND)
        # Taken: the handling of a conversation nobody classified (clerk -1).
        unclassified = {"recordid": second["this"]["id"], "clerkid": -1, "dealstatus": 2, "remark": "",
                        "dealtime": 250, "chattypename": "未分类"}
        self.assertEqual(self.call("DealRecord", "Add", unclassified)["err"], 0)
        stored = next(r for r in self.world.snapshot()["chat_records"] if r["id"] == second["this"]["id"])
        self.assertEqual([(d["clerkid"], d["dealstatus"], d["chattypename"]) for d in stored["deals"]],
                         [(-1, 2, "未分类")])
        self.assertEqual([k for k, _ in self.events if k.startswith("chat_")],
                         ["chat_record", "chat_record", "chat_record", "chat_record_state", "chat_deal",
                          "chat_deal"])


    def test_records_are_read_back_by_clerk_and_time_and_deals_by_record_page_by_page(self) -> None:
        def upload(clerk: int, visitor: int, start: int) -> int:
            reply = self.call("ChatRecord", "Add", {"websiteid": 301, "clerkid": clerk, "visitorid": visitor,
                                                    "starttime": start, "endtime": start + 50, "date": start + 50,
                                                    "employeeid": 0, "contentstr": f"at {start}"})
            return reply["this"]["id"]

        ids = [upload(world.DEMO_CLERK_ID, 70001 + n, 1000 + 10 * n) for n in range(5)]
        upload(9002, 70001, 1000)  # another clerk's, same time
        clerk = str(world.DEMO_CLERK_ID)

        def by_time(start: int, end: int, clerks: str = clerk, page: int = 1, size: int = 50) -> Dict[str, Any]:
            return self.call("ChatRecord", "checkRecordByTime", {"starttime": start, "endtime": end},
                             Clerks=clerks, Page=page, DataNum=size)

        # err, DataCount, then the list, read in that order by the client.
        window = by_time(1010, 1030)
        self.assertEqual((window["err"], window["DataCount"]), (0, 3))
        self.assertEqual([r["id"] for r in window["ChatRecordList"]], ids[1:4])
        self.assertEqual(window["ChatRecordList"][0]["contentstr"], "at 1010")
        self.assertNotIn("deals", window["ChatRecordList"][0])
        second = by_time(1000, 1040, page=2, size=2)
        self.assertEqual((second["DataCount"], [r["id"] for r in second["ChatRecordList"]]), (5, ids[2:4]))
        both = by_time(1000, 1000, clerks=f"{clerk},9002")
        self.assertEqual(sorted(r["clerkid"] for r in both["ChatRecordList"]), [world.DEMO_CLERK_ID, 9002])
        self.assertEqual(by_time(2000, 3000)["DataCount"], 0)

        deal = {"recordid": ids[0], "clerkid": world.DEMO_CLERK_ID, "dealstatus": 1, "remark": "一",
                "dealtime": 5, "chattypename": "未分类"}
        self.call("DealRecord", "Add", deal)
        self.call("DealRecord", "Add", dict(deal, remark="二"))
        self.call("DealRecord", "Add", dict(deal, recordid=ids[1], remark="别的"))
        listed = self.call("DealRecord", "checkList", {"recordid": ids[0]}, Page=1, DataNum=50)
        self.assertEqual(listed["err"], 0)
        self.assertEqual(([d["remark"] for d in listed["dealRecords"]], listed["DataCount"]), (["一", "二"], 2))
        self.assertEqual(listed["dealRecords"][0]["recordid"], ids[0])
        paged = self.call("DealRecord", "checkList", {"recordid": ids[0]}, Page=2, DataNum=1)
        self.assertEqual([d["remark"] for d in paged["dealRecords"]], ["二"])
        self.assertEqual(self.call("DealRecord", "checkList", {"recordid": ids[4]}, Page=1, DataNum=50)
                         ["DataCount"], 0)


class VisitorActionsTest(unittest.TestCase):
    def setUp(self) -> None:
        self.world = world.World()
        self.actions = world.VisitorActions(self.world)

    def test_sign_in_texts_are_the_worlds_records_as_single_typed_values(self) -> None:
        ((tag, fields),) = self.actions.step({"visitor": 70101, "do": "arrive", "page": "首页"})
        self.assertEqual(tag, "CLESIGN")
        entities = {"visitor_info": "VisitorInfo", "visitor_state": "VisitorState", "web_record": "WebRecord",
                    "visit_count": "VisitCount"}
        read = {}
        for name, entity in entities.items():
            text = fields[name]
            self.assertTrue(text.startswith("<value><struct>") and text.endswith("</struct></value>"), name)
            (value,), _ = xmlrpc.client.loads("<params><param>" + text + "</param></params>")
            WorldClient(self, self.world).check_struct(entity, value, name)
            self.assertEqual(value["visitorid"], 70101, name)
            read[name] = value
        self.assertEqual(read["visitor_state"]["state"], 1)
        self.assertEqual(read["web_record"]["id"], fields["sign_in_value"])
        self.assertEqual(read["visit_count"]["visitpage"], read["web_record"]["weburl"])
        self.assertEqual(fields["website_id"], read["visitor_info"]["websiteid"])
        # The remote API answers the same records afterwards.
        call = WorldClient(self, self.world)
        self.assertEqual(call("VisitorState", "checkout", {"visitorid": 70101})["this"], read["visitor_state"])
        self.assertEqual(call("WebRecord", "checkout", {"visitorid": 70101, "id": fields["sign_in_value"]})["this"],
                         read["web_record"])

    def test_an_arrival_may_name_its_area_referrer_and_keyword_and_keeps_them_as_they_came(self) -> None:
        source = {"area": "<b>成都</b>", "referrer": "javascript:alert(1)", "keyword": "手表 & <表带>"}
        ((_, fields),) = self.actions.step(dict({"visitor": 70101, "do": "arrive", "page": "<i>页</i>"}, **source))
        (record,), _ = xmlrpc.client.loads("<params><param>" + fields["web_record"] + "</param></params>")
        (visit,), _ = xmlrpc.client.loads("<params><param>" + fields["visit_count"] + "</param></params>")
        for value in (record, visit):
            self.assertEqual((value["area1"], value["referece"], value["keyword"]),
                             (source["area"], source["referrer"], source["keyword"]))
        self.assertEqual(record["webname"], "<i>页</i>")
        self.assertEqual(fields["referrer"], source["referrer"])
        # A later page without them keeps where the visitor came from.
        ((_, fields),) = self.actions.step({"visitor": 70101, "do": "browse", "page": "产品页"})
        (record,), _ = xmlrpc.client.loads("<params><param>" + fields["web_record"] + "</param></params>")
        self.assertEqual(record["area1"], source["area"])

    def test_a_forged_sign_in_carries_another_visitors_texts_under_its_own_id(self) -> None:
        ((tag, fields),) = self.actions.step({"visitor": 70101, "do": "arrive", "texts_of": 70001})
        self.assertEqual((tag, fields["visitor_id"]), ("CLESIGN", 70101))
        for name in ("visitor_info", "visitor_state", "web_record", "visit_count"):
            (value,), _ = xmlrpc.client.loads("<params><param>" + fields[name] + "</param></params>")
            self.assertEqual(value["visitorid"], 70001, name)

    def test_chat_lines_are_chat_message_xml_and_start_a_conversation(self) -> None:
        import xml.etree.ElementTree as ET
        texts = []
        for text in (None, "a&b<c>\"d'\ne", None, None, None):
            step = {"visitor": 70102, "do": "chat"}
            if text is not None:
                step["text"] = text
            ((tag, fields),) = self.actions.step(step)
            self.assertEqual(tag, "SDTXTMSG")
            element = ET.fromstring(fields["text"])
            self.assertEqual((element.tag, element.get("type"), element.get("w"), element.get("c")),
                             ("m", "0", "400", "000000"))
            texts.append(element.get("t"))
        lines = self.world.visitor(70102)["lines"]
        self.assertEqual(texts, [lines[0], "a&b<c>\"d'\ne", lines[1], lines[0], lines[1]], "lines in turn, then again")
        visit = self.world.visitor(70102)["visit"]
        self.assertEqual((self.world.visitor(70102)["state"], visit["recepclerkid"], visit["comtimes"]),
                         (2, world.DEMO_CLERK_ID, 1))

    def test_a_transfer_hands_the_visitor_in_conversation_to_the_named_users_clerk(self) -> None:
        heard = []
        self.world.emit = lambda kind, fields: heard.append((kind, fields))
        self.assertFalse(self.world.hand_over(70101, 5002), "a visitor in no conversation stays as it is")
        self.actions.step({"visitor": 70101, "do": "arrive"})
        self.actions.step({"visitor": 70101, "do": "chat", "text": "在吗"})
        before = {c: self.world.state_of(c)["visitornum"] for c in (world.DEMO_CLERK_ID, 9002)}
        self.assertFalse(self.world.hand_over(70101, 999999), "no clerk of that user")
        self.assertFalse(self.world.hand_over(1, 5002), "no such visitor")
        heard.clear()
        self.assertTrue(self.world.hand_over(70101, 5002))
        visitor = self.world.visitor(70101)
        self.assertEqual((visitor["state"], visitor["visit"]["recepclerkid"]), (2, 9002))
        self.assertEqual(self.world.state_of(9002)["visitornum"], before[9002] + 1)
        self.assertEqual(self.world.state_of(world.DEMO_CLERK_ID)["visitornum"],
                         max(0, before[world.DEMO_CLERK_ID] - 1))
        self.assertEqual(heard, [("visitor_state", {"visitorid": 70101, "state": 2, "recepclerkid": 9002,
                                                    "handed_from": world.DEMO_CLERK_ID})])
        # The visitor's next line goes on with the clerk it was handed to.
        self.actions.step({"visitor": 70101, "do": "chat", "text": "好的"})
        self.assertEqual(self.world.visitor(70101)["visit"]["recepclerkid"], 9002)

    def test_a_chat_line_carries_emoticons_as_the_client_reads_them(self) -> None:
        import xml.etree.ElementTree as ET
        ((tag, fields),) = self.actions.step({"visitor": 70102, "do": "chat", "text": "好的", "emotions": ["e01", "e20"]})
        element = ET.fromstring(fields["text"])
        self.assertEqual(element.get("t"), "好的  ", "one placeholder blank per emoticon")
        self.assertEqual([(f.get("p"), f.get("c"), f.get("b")) for f in element.findall("f")],
                         [("2", "e01", "1"), ("3", "e20", "1")])

    def test_a_chat_line_given_as_a_document_goes_as_it_stands_and_starts_the_conversation(self) -> None:
        document = '<m type="0" t="x" f="\');alert(1);//" c="zz"><f p="9" c="javascript:alert(1)" /></m>'
        ((tag, fields),) = self.actions.step({"visitor": 70101, "do": "chat", "xml": document})
        self.assertEqual((tag, fields), ("SDTXTMSG", {"text": document}))
        self.assertEqual(self.world.visitor(70101)["state"], 2)

    def test_leaving_sends_the_session_close_and_silent_steps_send_nothing(self) -> None:
        self.assertEqual(self.actions.step({"visitor": 70001, "do": "leave"}), [("SESSCLOS", {"visitor_id": 70001})])
        self.assertEqual(self.world.visitor(70001)["state"], 0)
        self.assertEqual(self.actions.step({"visitor": 70005, "do": "arrive", "silent": True}), [])
        listed = WorldClient(self, self.world)("WebSite", "checkOnlientVisitor", {"id": 301}, err=0)["visitorList"]
        self.assertEqual(sorted(v["visitorid"] for v in listed), [70002, 70005])

    def test_typing_and_a_file_offer_reach_the_clerk_and_leave_the_visitor_as_it_was(self) -> None:
        actions = world.VisitorActions(self.world, files_url="http://127.0.0.1:1/files/")
        before = copy.deepcopy(self.world.visitor(70001))
        self.assertEqual(actions.step({"visitor": 70001, "do": "type", "text": "我想"}),
                         [("INPUTCLE", {"text": "我想"})])
        self.assertEqual(actions.step({"visitor": 70001, "do": "offer"}),
                         [("CLEFILET", {"file_url": "http://127.0.0.1:1/files/hello.txt", "file_name": "hello.txt"})])
        self.assertEqual(actions.step({"visitor": 70001, "do": "offer", "file": "a.txt", "url": "http://x/a"}),
                         [("CLEFILET", {"file_url": "http://x/a", "file_name": "a.txt"})])
        self.assertEqual(self.world.visitor(70001), before)

    def test_scripts_are_checked_whole(self) -> None:
        data = world.demo_data()
        self.assertEqual(world.check_script(data["scripts"]["demo"], data), data["scripts"]["demo"])
        for bad in ({"visitor": 70101}, [{"visitor": 70101, "do": "fly"}], [{"visitor": 1, "do": "arrive"}],
                    ["arrive"]):
            with self.subTest(bad=bad), self.assertRaises(world.ScriptError):
                world.check_script(bad, data)


if __name__ == "__main__":
    unittest.main()
