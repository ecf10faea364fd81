"""The demo company that the whole simulated service serves (see launch.py).

The world is plain data (`demo_data`), one table per kind, ids unique per kind
and references by id:

    websites                 the company's web sites (WebSite)
    groups                   clerk groups, each of one site, with "members" (clerk ids)
    website_clerks           site id -> the clerks serving it; those in no group of the
                             site are its clerks without group ("未分组" in the client)
    clerks, clerk_states     ClerkInfo records; clerk id -> {state, visitornum}
    invite_configs           site id -> InviteWdCfg
    mini_windows             site id -> 1/0, answered by the web services' getMiniWinSetInfo
    products                 the company's catalogue (Products)
    file_groups, files       frequent files and their groups, each of one site
    chat_types               chat types of a site (parentid 0 or another type of the site)
    chat_records             the chat records every clerk uploaded (ChatRecord: contentstr is the
                             conversation's "messagelist" document), with "state" (RecordState.state,
                             None until set) and "deals" (DealRecord, in upload order)
    visitors                 a VisitorInfo card each, with "state", "visit" (VisitCount),
                             "pages" (WebRecord, the last is the page open now),
                             "products" (ids) and "lines" (what it writes); state 0 is off line
    scripts                  name -> steps for the launcher's "visitors" command

plus the user centre's accounts, users and modules. `scaled_data` grows it for
load runs, `renumber_sites` gives its sites other ids with every reference.

The remote API answers from it through `World.answer`, one small function per
XML-RPC method, registered with `@operation("Entity", "op")` for the method
"CVZBase<Entity>__<op>". Each reply is typed from the client's own schema
(remote_api/schema/*.json): "this" and every declared reply member carry
exactly the members and wire types the client reads. A method without a
function keeps the remote API's echo answer, so the world grows one operation
at a time: add data to `demo_data` and a function here.

Calls change the world where the real service would (a clerk or visitor state
altered, a card or product list stored, an upload setting added) and each
change is reported to `emit(kind, fields)`, the launcher's event log.
`VisitorActions` plays a visitor (arrive, browse, type, chat, offer a file, leave): it changes the
world and answers the commands the visitor sends. Everything runs under the
world's lock; `snapshot` gives a JSON copy.
"""

from __future__ import annotations

import copy
import hashlib
import json
import os
import threading
import time
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple

# The demo account of `scripts/run` and of the end-to-end tests.
DEMO_ACCOUNT = "demo"
DEMO_PASSWORD = "demo-pass"
DEMO_UID = 5001
DEMO_CLERK_ID = 9001
COMPANY_ID = 77
# The customer-service module's id (cfgid) in the module list.
CLERK_MODULE_ID = 501

# Reply codes of the remote API used here besides 0.
ERR_NOT_FOUND = 2  # e.g. no upload setting stored for the clerk yet
ERR_BAD_CALL = 1


def md5_hex(text: str) -> str:
    return hashlib.md5(text.encode("utf-8")).hexdigest()


# The remote API's entities as the client's generated code knows them: name ->
# {member: "int" | "string"}. Every record the world sends goes through
# `typed`, so that a member of the wrong type (which the client refuses as an
# unreadable reply) cannot slip into the data.
SCHEMA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "remote_api", "schema")
_SCHEMA: Dict[str, Dict[str, Any]] = {}
_SCHEMA_LOCK = threading.Lock()


def schema() -> Dict[str, Dict[str, Any]]:
    """Entity name -> {"members": {name: type}, "operations": {op: {"params", "reply", "token"}}}.

    Read once, whole, under a lock: the service's threads ask at once, and one
    that saw a half-read table missed entities (a KeyError in a visitor's step)."""
    with _SCHEMA_LOCK:
        if _SCHEMA:
            return _SCHEMA
        table: Dict[str, Dict[str, Any]] = {}
        for name in sorted(os.listdir(SCHEMA_DIR)):
            if not name.endswith(".json"):
                continue
            with open(os.path.join(SCHEMA_DIR, name), encoding="utf-8") as f:
                for entity in json.load(f).get("entities", []):
                    members = {}
                    for member in entity["members"]:
                        field, _, kind = member.partition(":")
                        members[field] = kind.split("=", 1)[0]
                    ops = {}
                    for op in entity.get("operations", []):
                        ops[op["op"]] = {"params": op["params"], "reply": op["reply"], "token": op.get("token", True)}
                    table[entity["name"]] = {"members": members, "operations": ops}
        _SCHEMA.update(table)
        return _SCHEMA


def typed(entity: str, record: Dict[str, Any]) -> Dict[str, Any]:
    """The members of `record` that `entity` has, each as the wire type the client reads."""
    members = schema()[entity]["members"]
    out: Dict[str, Any] = {}
    for name, value in record.items():
        kind = members.get(name)
        if kind == "int":
            out[name] = _int(value)
        elif kind == "string":
            out[name] = "" if value is None else str(value)
    return out


SITE_ADDRESSES = {301: "http://shop.example.com/", 302: "http://bbs.example.com/"}


# Seconds between two pages a visitor of the world opened.
PAGE_STEP = 30


def visit_start(visitor_id: int, pages: int, now: Optional[float] = None) -> int:
    """When a visitor of the world began its visit: between a few minutes and about an hour before `now` (the
    service's clock, the present by default), late enough that its pages, half a minute apart, all lie before."""
    now = time.time() if now is None else now
    stayed = 60 * (2 + (visitor_id * 7) % 53) + (visitor_id * 13) % 60
    return int(now) - max(stayed, PAGE_STEP * pages)


def demo_visitor(visitor_id: int, website_id: int, name: str, state: int, clerk_id: int, pages: List[str],
                 products: Optional[List[int]] = None, lines: Optional[List[str]] = None, area: str = "",
                 keyword: str = "", now: Optional[float] = None, **card: Any) -> Dict[str, Any]:
    """One visitor of the world with its visit count and visited pages, ids derived from its own, its visit
    begun a little before `now` (see `visit_start`)."""
    address = SITE_ADDRESSES.get(website_id, f"http://site{website_id}.example.com/")
    base = visit_start(visitor_id, len(pages), now)
    records = [{"id": visitor_id * 10 + n, "visitorid": visitor_id, "websiteid": website_id, "webname": page,
                "weburl": f"{address}page{n}.html", "inserttime": base + PAGE_STEP * n, "outtime": 0,
                "referece": "http://search.example.com/", "keyword": keyword, "keywordusercount": visitor_id * 10 + n,
                "visitorip": f"10.{visitor_id % 250}.0.{1 + n}", "area1": area, "area2": ""}
               for n, page in enumerate(pages)]
    last = records[-1] if records else {}
    visitor = {"id": visitor_id, "visitorid": visitor_id, "websiteid": website_id, "name": name, "membername": "",
               "telephonenumber": "", "identity": 1, "ischat": 0, "mobilephone": "", "faxnumber": "", "qq": "",
               "msn": "", "email": "", "address": "", "company": "", "remarks": "", "wangwang": "",
               "updatetime": base, "createtime": base,
               "state": state,
               "visit": {"id": visitor_id, "visitorid": visitor_id, "comtimes": 1 if clerk_id else 0,
                         "vistimes": 1 + visitor_id % 5, "recepclerkid": clerk_id, "intime": base, "outtime": 0,
                         "visitorip": f"10.{visitor_id % 250}.0.1", "visitpage": last.get("weburl", address),
                         "pagename": last.get("webname", ""), "referece": "http://search.example.com/",
                         "keyword": keyword, "area1": area, "area2": ""},
               "pages": records, "products": list(products or []), "lines": list(lines or [])}
    visitor.update(card)
    return visitor


def demo_data(now: Optional[float] = None) -> Dict[str, Any]:
    """A fresh copy of the demo company. Ids are unique per kind. Its visitors came a little before `now`
    (the service's clock, the present by default)."""
    now = time.time() if now is None else now

    def visitor(*args: Any, **fields: Any) -> Dict[str, Any]:
        return demo_visitor(*args, now=now, **fields)

    clerks = [
        {"id": DEMO_CLERK_ID, "userid": DEMO_UID, "username": DEMO_ACCOUNT, "name": "演示客服", "nickname": "小演",
         "jobnumber": "KF001", "email": "demo@example.com", "telephone": "0755-0001", "websiteid": 301,
         "companyid": COMPANY_ID, "groupid": 401, "isreceivemessage": 1, "ischat": 1, "sex": 1},
        {"id": 9002, "userid": 5002, "username": "lihua", "name": "李华", "nickname": "华华", "jobnumber": "KF002",
         "email": "lihua@example.com", "websiteid": 301, "companyid": COMPANY_ID, "groupid": 401, "ischat": 1},
        {"id": 9003, "userid": 5003, "username": "zhaolei", "name": "赵磊", "nickname": "磊子", "jobnumber": "KF003",
         "email": "zhaolei@example.com", "websiteid": 302, "companyid": COMPANY_ID, "groupid": 402, "ischat": 1},
        {"id": 9004, "userid": 5004, "username": "sunli", "name": "孙丽", "nickname": "丽丽", "jobnumber": "KF004",
         "email": "sunli@example.com", "websiteid": 302, "companyid": COMPANY_ID, "groupid": 402, "ischat": 1},
        # In no group: listed under each site's "未分组" entry.
        {"id": 9005, "userid": 5005, "username": "zhoumin", "name": "周敏", "nickname": "", "jobnumber": "KF005",
         "email": "zhoumin@example.com", "websiteid": 302, "companyid": COMPANY_ID, "groupid": 0, "ischat": 1},
    ]
    return {
        "company": {"id": COMPANY_ID, "name": "示例商城有限公司", "phone": "0755-1234", "address": "深圳市南山区某路1号",
                    "compage": "http://www.example.com/"},
        "websites": [
            {"id": 301, "name": "示例商城", "address": "http://shop.example.com/", "companyid": COMPANY_ID,
             "addtime": 1700000000, "lantype": "0"},
            {"id": 302, "name": "示例论坛", "address": "http://bbs.example.com/", "companyid": COMPANY_ID,
             "addtime": 1700000100, "lantype": "0"},
        ],
        "groups": [
            {"id": 401, "name": "售前咨询", "websiteid": 301, "isopenmember": 1, "isshowname": 1, "position": 1,
             "members": [DEMO_CLERK_ID, 9002]},
            {"id": 402, "name": "售后服务", "websiteid": 302, "isopenmember": 1, "isshowname": 1, "position": 2,
             "members": [9003, 9004]},
        ],
        # web site id -> clerk ids serving it; those in no group of the site are its clerks without group
        "website_clerks": {"301": [DEMO_CLERK_ID, 9002, 9003], "302": [DEMO_CLERK_ID, 9003, 9004, 9005]},
        "clerks": clerks,
        # clerk id -> state record (0 off line, 1 on line, 2 busy, 3 away, 6 mobile)
        "clerk_states": {"9001": {"state": 0, "visitornum": 0}, "9002": {"state": 1, "visitornum": 1},
                         "9003": {"state": 2, "visitornum": 0}, "9004": {"state": 0, "visitornum": 0},
                         "9005": {"state": 6, "visitornum": 0}},
        # clerk id -> upload setting; none stored for the demo clerk yet (the client adds it)
        "upload_settings": {"9002": {"id": 1, "isMobilPhoneChatting": 0}},
        "products": [{"id": 801, "companyid": COMPANY_ID, "name": "智能手表"},
                     {"id": 802, "companyid": COMPANY_ID, "name": "蓝牙耳机"},
                     {"id": 803, "companyid": COMPANY_ID, "name": "运动手环"}],
        # web site id -> invitation window settings (InviteWdCfg)
        "invite_configs": {
            "301": {"id": 501, "inviteway": 1, "invitetimes": 3, "autoinviteway": 1, "autoinvitetimes": 1,
                    "staytime": 30, "invitephrase": "您好，有什么可以帮您？", "title": "在线咨询", "position": "center"},
            "302": {"id": 502, "inviteway": 2, "invitetimes": 2, "autoinviteway": 0, "autoinvitetimes": 0,
                    "staytime": 60, "invitephrase": "欢迎来到论坛", "title": "论坛客服", "position": "right"},
        },
        # web site id -> mini window switched on (1) or off (0), answered by getMiniWinSetInfo
        "mini_windows": {"301": 1, "302": 0},
        # web site id -> its frequent-sentence groups, each with its sentences (getFrequentPhrase)
        "website_phrases": {
            "301": [{"id": 701, "name": "问候语", "phrases": [
                        {"id": 7101, "title": "欢迎", "content": "您好，欢迎光临示例商城！"},
                        {"id": 7102, "title": "稍等", "content": "请稍等，我帮您查一下。"}]},
                    {"id": 702, "name": "物流", "phrases": [
                        {"id": 7201, "title": "发货", "content": "下单后 48 小时内发货 & 包邮"}]}],
            "302": [{"id": 703, "name": "论坛规则", "phrases": [
                        {"id": 7301, "title": "", "content": "发帖请遵守<版规>。"}]}],
        },
        "file_groups": [
            {"id": 601, "name": "产品资料", "websiteid": 301},
            {"id": 602, "name": "售后文档", "websiteid": 302},
        ],
        "files": [
            {"id": 651, "filename": "价目表", "fileurl": "/upload/files/a.b/list.pdf", "groupid": 601, "websiteid": 301,
             "ftype": "pdf", "fsize": 20480, "inidate": 1700000200},
            {"id": 652, "filename": "说明书", "fileurl": "/upload/files/manual.doc", "groupid": 601, "websiteid": 301,
             "ftype": "doc", "fsize": 51200, "inidate": 1700000300},
            {"id": 653, "filename": "保修条款", "fileurl": "/upload/files/warranty", "groupid": 602, "websiteid": 302,
             "ftype": "", "fsize": 1024, "inidate": 1700000400},
        ],
        "chat_records": [],
        "chat_types": [
            {"id": 701, "name": "售前", "websiteid": 301, "parentid": 0, "sequenceid": 1},
            {"id": 702, "name": "价格", "websiteid": 301, "parentid": 701, "sequenceid": 2},
            {"id": 703, "name": "售后", "websiteid": 302, "parentid": 0, "sequenceid": 1},
        ],
        # The site visitors: the card (VisitorInfo), "state" (0 left, 1 browsing, 2 in a conversation,
        # 3 refused an invitation, 4 invited), "visit" (VisitCount; recepclerkid is a clerk id or 0),
        # "pages" (WebRecord, the last one is the page open now), "products" (product ids) and "lines"
        # (what the visitor writes when a script makes it chat). Visitors in state 0 are off line.
        "visitors": [
            visitor(70001, 301, "王先生", 1, 0, ["首页", "智能手表"], products=[801],
                         membername="bj_user", telephonenumber="010-8888", identity=1, area="北京"),
            visitor(70002, 301, "李女士", 2, 9002, ["蓝牙耳机"], products=[802, 803], identity=3,
                         area="上海", email="sh@example.com"),
            visitor(70003, 302, "陈先生", 1, 0, ["论坛首页"], identity=1, area="广州", keyword="手表 评测"),
            visitor(70004, 302, "黄女士", 4, DEMO_CLERK_ID, ["售后政策"], identity=2, area="深圳"),
            visitor(70005, 301, "周先生", 0, 0, ["首页"], area="杭州"),
            # The scripted visitors: off line until a script brings them.
            visitor(70101, 301, "刘女士", 0, 0, [], area="成都",
                         lines=["你好，请问智能手表有货吗？", "大概什么时候发货？", "好的，谢谢！"]),
            visitor(70102, 302, "吴先生", 0, 0, [], area="武汉",
                         lines=["保修期是多久？", "明白了 <谢谢> & 再见"]),
        ],
        # Named scripts of visitor steps (see `script_steps`) for the launcher's "visitors" command.
        "scripts": {"demo": [
            {"visitor": 70101, "do": "arrive", "page": "首页"},
            {"visitor": 70101, "do": "browse", "page": "智能手表", "delay_ms": 1500},
            {"visitor": 70101, "do": "chat", "delay_ms": 1500},
            {"visitor": 70102, "do": "arrive", "page": "售后政策", "delay_ms": 1000},
            {"visitor": 70101, "do": "type", "text": "这款手表", "delay_ms": 1500},
            {"visitor": 70101, "do": "chat", "delay_ms": 1000},
            {"visitor": 70102, "do": "chat", "delay_ms": 1500},
            {"visitor": 70101, "do": "chat", "delay_ms": 2500},
            {"visitor": 70102, "do": "offer", "file": "hello.txt", "delay_ms": 1500},
            {"visitor": 70102, "do": "chat", "delay_ms": 1000},
            {"visitor": 70102, "do": "leave", "delay_ms": 2000},
            {"visitor": 70101, "do": "leave", "delay_ms": 3000},
        ]},
        "invite_records": {},
        # user-centre side: account -> password (the service checks its MD5)
        "accounts": {DEMO_ACCOUNT: DEMO_PASSWORD, "lihua": "lihua-pass", "nomodule": "nomodule-pass"},
        "uids": {DEMO_ACCOUNT: DEMO_UID, "lihua": 5002, "nomodule": 5100},
        "users": [
            {"uid": DEMO_UID, "username": DEMO_ACCOUNT, "real_name": "演示客服", "email": "demo@example.com",
             "company_name": "示例商城有限公司", "company_id": COMPANY_ID, "department_name": "客服部",
             "jobs_name": "客服", "sex": "女", "country": "中国", "province": "广东", "city": "深圳",
             "mobile": "13800000001", "login_number": 3, "register_date": 1700000000},
            {"uid": 5002, "username": "lihua", "real_name": "李华", "company_id": COMPANY_ID},
            {"uid": 5100, "username": "nomodule", "real_name": "无模块用户", "company_id": 78},
        ],
        # uid -> module list; accounts not listed get "modules"
        "modules": [
            {"cmodule_id": CLERK_MODULE_ID, "cmodule_name": "在线客服", "module_id": 3, "version_id": "2.1",
             "isadmin": 1, "small_icon": "kf.png", "module_status": 1,
             "mini_site": "onlineclerk://kf.example.com/start"},
            {"cmodule_id": 502, "cmodule_name": "网站统计", "module_id": 4, "version_id": "1.0", "isadmin": 0,
             "small_icon": "site.png", "module_status": 2, "mini_site": "http://127.0.0.1/site/index.php"},
        ],
        "user_modules": {"5100": [
            {"cmodule_id": 502, "cmodule_name": "网站统计", "module_id": 4, "version_id": "1.0", "isadmin": 0,
             "small_icon": "site.png", "module_status": 2, "mini_site": "http://127.0.0.1/site/index.php"}]},
    }


SURNAMES = "王李张刘陈杨黄赵周吴徐孙马朱胡郭何林罗高"


def visitor_name(n: int) -> str:
    """A name as a clerk writes one down, numbered to stay apart ("王先生1", "李女士2", ...), without "访客":
    the client puts that word before a name itself ("访客王先生1请求对话!")."""
    return f"{SURNAMES[n % len(SURNAMES)]}{'先生' if n % 2 == 0 else '女士'}{n + 1}"


def scaled_data(sites: int, colleagues: int, visitors_count: int, now: Optional[float] = None) -> Dict[str, Any]:
    """The demo company grown to `sites` web sites, `colleagues` colleagues (in two
    groups per site, states cycling through on line, busy, away, off line) and
    `visitors_count` visitors spread over the sites (all on line, in the states
    browsing, in a conversation with a colleague, invited, refused), with one
    invitation configuration, file group, two files and one chat type per
    site: for load runs. The visitors came a little before `now`, as in `demo_data`."""
    now = time.time() if now is None else now
    data = demo_data(now)
    data["websites"] = [{"id": 301 + i, "name": f"网站{i + 1}", "address": f"http://site{i + 1}.example.com/",
                         "companyid": COMPANY_ID, "addtime": 1700000000 + i, "lantype": "0"} for i in range(sites)]
    site_ids = [w["id"] for w in data["websites"]]
    demo = data["clerks"][0]
    clerks = [demo] + [
        {"id": 9002 + i, "userid": 5002 + i, "username": f"clerk{i + 2}", "name": f"客服{i + 2}",
         "nickname": f"小{i + 2}", "jobnumber": f"KF{i + 2:04d}", "email": f"clerk{i + 2}@example.com",
         "websiteid": site_ids[i % len(site_ids)] if site_ids else 0, "companyid": COMPANY_ID,
         "groupid": 0, "ischat": 1}
        for i in range(colleagues)]
    groups = []
    for n, site in enumerate(site_ids):
        for half in range(2):
            groups.append({"id": 401 + 2 * n + half, "name": f"网站{n + 1}组{half + 1}", "websiteid": site,
                           "isopenmember": 1, "isshowname": 1, "position": 2 * n + half + 1, "members": []})
    for i, clerk in enumerate(clerks):
        if groups:
            group = groups[i % len(groups)]
            clerk["groupid"] = group["id"]
            group["members"].append(clerk["id"])
    data["clerks"] = clerks
    data["groups"] = groups
    for clerk in clerks:
        group = next((g for g in groups if clerk["id"] in g["members"]), None)
        if group is not None:
            clerk["websiteid"] = group["websiteid"]
    # A site's clerks: its groups' members and the demo clerk (without group where not a member).
    data["website_clerks"] = {
        str(site): sorted({DEMO_CLERK_ID} | {m for g in groups if g["websiteid"] == site for m in g["members"]})
        for site in site_ids}
    cycle = [1, 2, 3, 0]
    data["clerk_states"] = {str(c["id"]): {"state": 0 if c is demo else cycle[i % 4], "visitornum": 0}
                            for i, c in enumerate(clerks)}
    states = [1, 1, 1, 2, 4, 3]
    colleagues_ids = [c["id"] for c in clerks[1:]]
    visitors = []
    for i in range(visitors_count):
        site = site_ids[i % len(site_ids)] if site_ids else 0
        state = states[i % len(states)]
        clerk_id = colleagues_ids[i % len(colleagues_ids)] if state == 2 and colleagues_ids else 0
        visitors.append(demo_visitor(70001 + i, site, visitor_name(i), state, clerk_id, [f"页面{i % 7 + 1}"],
                                     products=[801 + i % 3] if i % 4 == 0 else [], area=f"地区{i % 9 + 1}", now=now))
    data["visitors"] = visitors
    for visitor in visitors:
        clerk_id = visitor["visit"]["recepclerkid"]
        if visitor["state"] == 2 and clerk_id:
            data["clerk_states"][str(clerk_id)]["visitornum"] += 1
    data["invite_configs"] = {str(site): {"id": 500 + n, "inviteway": 1, "invitetimes": 3, "autoinviteway": n % 2,
                                          "autoinvitetimes": n % 2, "staytime": 30, "title": f"网站{n + 1}邀请"}
                              for n, site in enumerate(site_ids)}
    data["mini_windows"] = {str(site): 0 if n % 5 == 4 else 1 for n, site in enumerate(site_ids)}
    data["file_groups"] = [{"id": 60001 + n, "name": f"网站{n + 1}资料", "websiteid": site}
                           for n, site in enumerate(site_ids)]
    data["files"] = [{"id": 65001 + 2 * n + k, "filename": f"文件{n + 1}-{k + 1}",
                      "fileurl": f"/upload/files/{site}/f{k}.pdf", "groupid": 60001 + n, "websiteid": site,
                      "ftype": "pdf", "fsize": 1024 * (k + 1), "inidate": 1700000000 + n}
                     for n, site in enumerate(site_ids) for k in range(2)]
    data["chat_types"] = [{"id": 70001 + n, "name": f"网站{n + 1}咨询", "websiteid": site, "parentid": 0,
                           "sequenceid": 1} for n, site in enumerate(site_ids)]
    data["scripts"] = {"demo": []}
    return data


# The tables keyed by web site id, and the lists whose records belong to one web site.
SITE_KEYED = ("website_clerks", "invite_configs", "mini_windows", "website_phrases")
SITE_LISTS = ("groups", "file_groups", "files", "chat_types", "visitors")


def renumber_sites(data: Dict[str, Any], site_ids: List[int]) -> Dict[str, Any]:
    """The world with its web sites renumbered, in order, to `site_ids`; every reference follows.
    Sites beyond the world's own come new (served by the demo clerk, mini window on, invitations on);
    the world's sites beyond `site_ids` go, with everything that belongs to them."""
    data = copy.deepcopy(data)
    old = [int(w["id"]) for w in data["websites"]]
    mapping = {o: n for o, n in zip(old, site_ids)}
    sites = [dict(w, id=mapping[int(w["id"])]) for w in data["websites"] if int(w["id"]) in mapping]
    for n in site_ids[len(old):]:
        sites.append({"id": n, "name": f"网站{n}", "address": f"http://site{n}.example.com/", "companyid": COMPANY_ID,
                      "addtime": 1700000000 + n, "lantype": "0"})
        data.setdefault("website_clerks", {})[str(n)] = [DEMO_CLERK_ID]
        data.setdefault("invite_configs", {})[str(n)] = {"id": 5000 + n, "inviteway": 1, "invitetimes": 1,
                                                         "autoinviteway": 0, "autoinvitetimes": 0}
        data.setdefault("mini_windows", {})[str(n)] = 1
    data["websites"] = sites

    def remap(node: Any) -> None:
        if isinstance(node, dict):
            if "websiteid" in node and _int(node["websiteid"]) in mapping:
                node["websiteid"] = mapping[_int(node["websiteid"])]
            for value in node.values():
                remap(value)
        elif isinstance(node, list):
            for value in node:
                remap(value)

    for name in SITE_LISTS:
        kept = [r for r in data.get(name, []) if _int(r.get("websiteid")) in mapping]
        remap(kept)
        data[name] = kept
    for name in SITE_KEYED:
        table = data.get(name, {})
        renamed = {str(mapping[int(k)]): v for k, v in table.items() if int(k) in mapping}
        renamed.update({k: v for k, v in table.items() if int(k) not in old})
        data[name] = renamed
    for clerk in data["clerks"]:
        clerk["websiteid"] = mapping.get(_int(clerk.get("websiteid")), site_ids[0] if site_ids else 0)
    kept_groups = {int(g["id"]) for g in data["groups"]}
    for clerk in data["clerks"]:
        if _int(clerk.get("groupid")) not in kept_groups:
            clerk["groupid"] = 0
    return data


Handler = Callable[["World", Dict[str, Any], Dict[str, Any]], Dict[str, Any]]
OPERATIONS: Dict[str, Handler] = {}


def operation(entity: str, *ops: str) -> Callable[[Handler], Handler]:
    """Registers fn(world, this, params) -> reply members for CVZBase<entity>__<op>."""

    def register(fn: Handler) -> Handler:
        for op in ops:
            OPERATIONS[f"CVZBase{entity}__{op}"] = fn
        return fn

    return register


class World:
    def __init__(self, data: Optional[Dict[str, Any]] = None,
                 emit: Optional[Callable[[str, Dict[str, Any]], None]] = None,
                 clock: Callable[[], float] = time.time) -> None:
        self.lock = threading.RLock()
        # The service's clock (seconds since 1970): the times of what happens in the world from now on.
        self.clock = clock
        self.data = data if data is not None else demo_data(clock())
        self.emit = emit or (lambda kind, fields: None)
        self._visitor_index: Dict[int, Dict[str, Any]] = {}
        self._index_of: Any = None

    # ---- the remote API's side

    @staticmethod
    def handles(method: str) -> bool:
        return method in OPERATIONS

    def answer(self, method: str, params: Any) -> Dict[str, Any]:
        """The reply struct: "this" (the record as the service now holds it), "err" and the reply members."""
        first = params[0] if isinstance(params, (list, tuple)) and params and isinstance(params[0], dict) else {}
        this = dict(first.get("this", {})) if isinstance(first.get("this"), dict) else {}
        with self.lock:
            members = OPERATIONS[method](self, this, first)
        reply = {"this": members.pop("this", this), "err": int(members.pop("err", 0))}
        reply.update(members)
        return type_reply(method, reply)

    # ---- lookups (call with the lock held)

    def clerk(self, clerk_id: int) -> Optional[Dict[str, Any]]:
        return next((c for c in self.data["clerks"] if int(c["id"]) == int(clerk_id)), None)

    def clerk_by_user(self, user_id: int) -> Optional[Dict[str, Any]]:
        return next((c for c in self.data["clerks"] if int(c.get("userid", -1)) == int(user_id)), None)

    def website(self, website_id: int) -> Optional[Dict[str, Any]]:
        return next((w for w in self.data["websites"] if int(w["id"]) == int(website_id)), None)

    def group(self, group_id: int) -> Optional[Dict[str, Any]]:
        return next((g for g in self.data["groups"] if int(g["id"]) == int(group_id)), None)

    def clerk_record(self, clerk: Dict[str, Any]) -> Dict[str, Any]:
        """A ClerkInfo as the service sends it: the stored fields and the current state."""
        record = dict(clerk)
        record["state"] = int(self.state_of(int(clerk["id"]))["state"])
        return record

    def state_of(self, clerk_id: int) -> Dict[str, Any]:
        return self.data["clerk_states"].setdefault(str(clerk_id), {"state": 0, "visitornum": 0})

    def state_record(self, clerk_id: int) -> Dict[str, Any]:
        state = self.state_of(clerk_id)
        return {"id": clerk_id, "clerkid": clerk_id, "state": int(state["state"]),
                "visitornum": int(state["visitornum"])}

    def group_record(self, group: Dict[str, Any]) -> Dict[str, Any]:
        return {k: v for k, v in group.items() if k != "members"}

    def clerks_of_website(self, website_id: int) -> List[Dict[str, Any]]:
        ids = self.data["website_clerks"].get(str(website_id), [])
        return [c for c in self.data["clerks"] if int(c["id"]) in ids]

    def clerks_without_group(self, website_id: int) -> List[Dict[str, Any]]:
        """The site's clerks that no group of the site holds."""
        grouped = {m for g in self.data["groups"] if int(g["websiteid"]) == website_id for m in g["members"]}
        return [c for c in self.clerks_of_website(website_id) if int(c["id"]) not in grouped]

    def visitor(self, visitor_id: int) -> Optional[Dict[str, Any]]:
        # Indexed: a load of thousands of visitors asks for each several times.
        visitors = self.data.get("visitors", [])
        if self._index_of is not visitors or len(self._visitor_index) != len(visitors):
            self._visitor_index = {int(v["visitorid"]): v for v in visitors}
            self._index_of = visitors
        return self._visitor_index.get(int(visitor_id))

    def hand_over(self, visitor_id: int, to_user: int) -> bool:
        """A transfer ("TRANCLER") as the service carries it out: the visitor in conversation is served by the clerk
        of the user the handing client names from now on; False (nothing changes) for an unknown visitor or user or
        a visitor in no conversation."""
        with self.lock:
            visitor = self.visitor(visitor_id)
            clerk = self.clerk_by_user(to_user)
            if visitor is None or clerk is None or int(visitor.get("state", 0)) != 2:
                return False
            visit = visitor["visit"]
            before = int(visit.get("recepclerkid", 0))
            receiver = int(clerk["id"])
            if before != receiver:
                if before:
                    left = self.state_of(before)
                    left["visitornum"] = max(0, int(left["visitornum"]) - 1)
                self.state_of(receiver)["visitornum"] = int(self.state_of(receiver)["visitornum"]) + 1
                visit["recepclerkid"] = receiver
        self.emit("visitor_state", {"visitorid": int(visitor_id), "state": 2, "recepclerkid": receiver,
                                    "handed_from": before})
        return True

    def online_visitors(self, website_id: int) -> List[Dict[str, Any]]:
        return [v for v in self.data.get("visitors", [])
                if int(v["websiteid"]) == website_id and int(v.get("state", 0)) != 0]

    def visit_count_record(self, visitor: Dict[str, Any]) -> Dict[str, Any]:
        return typed("VisitCount", dict(visitor["visit"], visitorid=visitor["visitorid"]))

    def visitor_state_record(self, visitor: Dict[str, Any]) -> Dict[str, Any]:
        return {"id": int(visitor["visitorid"]), "visitorid": int(visitor["visitorid"]),
                "websiteid": int(visitor["websiteid"]), "state": int(visitor.get("state", 0))}

    def web_record(self, visitor: Dict[str, Any], record_id: Optional[int] = None) -> Optional[Dict[str, Any]]:
        """The visited page `record_id`, or the page open now."""
        pages = visitor.get("pages", [])
        if record_id is None:
            return typed("WebRecord", pages[-1]) if pages else None
        found = next((p for p in pages if int(p["id"]) == record_id), None)
        return typed("WebRecord", found) if found else None

    def visitor_products(self, visitor: Dict[str, Any]) -> List[Dict[str, Any]]:
        by_id = {int(p["id"]): p for p in self.data["products"]}
        return [typed("Products", by_id[int(i)]) for i in visitor.get("products", []) if int(i) in by_id]

    def mini_window_flags(self, website_ids: List[int]) -> Dict[int, int]:
        """The mini-window flags of the listed sites that the world knows."""
        with self.lock:
            flags = self.data.get("mini_windows", {})
            return {i: _int(flags[str(i)]) for i in website_ids if str(i) in flags}

    def company_clerks(self) -> List[Dict[str, Any]]:
        """Every clerk of the company as the web API's clerk list gives it, with the live state."""
        with self.lock:
            return [{"UserId": _int(c.get("userid")), "ClerkId": _int(c["id"]), "ClerkName": c.get("name", ""),
                     "ClerkNickName": c.get("nickname", ""),
                     "TalkVisitorCount": _int(self.state_of(int(c["id"]))["visitornum"]),
                     "Status": _int(self.state_of(int(c["id"]))["state"])}
                    for c in self.data["clerks"]]

    def website_phrase_groups(self, website_id: int) -> Optional[List[Dict[str, Any]]]:
        """A web site's sentence groups ({id, name, websiteid, phrases}); None for a site the world does not know."""
        with self.lock:
            if self.website(website_id) is None:
                return None
            groups = self.data.get("website_phrases", {}).get(str(website_id), [])
            return [dict(copy.deepcopy(g), websiteid=int(website_id)) for g in groups]

    # ---- the control interface's side

    def snapshot(self) -> Dict[str, Any]:
        with self.lock:
            return copy.deepcopy(self.data)

    def update(self, path: List[str], value: Any) -> None:
        """Sets data[path[0]][path[1]]... = value (dict keys, or list indices in decimal)."""
        if not path:
            raise ValueError("empty path")
        with self.lock:
            self._index_of = None
            node: Any = self.data
            for part in path[:-1]:
                node = node[int(part)] if isinstance(node, list) else node[part]
            last = path[-1]
            if isinstance(node, list):
                node[int(last)] = value
            else:
                node[last] = value


def _int(value: Any, default: int = 0) -> int:
    try:
        return int(value)
    except (TypeError, ValueError):
        return default


# ------------------------------------------------------------------ clerks


@operation("ClerkInfo", "checkoutInfoByUserId", "checkoutInfoByUserIdAtClient")
def _clerk_by_user(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk = world.clerk_by_user(_int(this.get("userid"), -1))
    if clerk is None:
        return {"err": ERR_NOT_FOUND, "state": 0}
    record = world.clerk_record(clerk)
    return {"this": record, "state": record["state"]}


@operation("ClerkInfo", "checkout")
def _clerk_by_id(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk = world.clerk(_int(this.get("id"), -1))
    if clerk is None:
        return {"err": ERR_NOT_FOUND, "state": 0}
    record = world.clerk_record(clerk)
    return {"this": record, "state": record["state"]}


@operation("ClerkInfo", "checkoutList")
def _clerk_list(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    return {"ClerkList": [world.clerk_record(c) for c in world.data["clerks"]]}


@operation("ClerkInfo", "checkoutWebSiteList")
def _clerk_websites(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk_id = _int(this.get("id"), -1)
    sites = [w for w in world.data["websites"] if clerk_id in world.data["website_clerks"].get(str(w["id"]), [])]
    return {"websitelist": [dict(w) for w in sites]}


@operation("ClerkInfo", "checkoutClerkGroupList")
def _clerk_groups(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk_id = _int(this.get("id"), -1)
    groups = [world.group_record(g) for g in world.data["groups"] if clerk_id in g["members"]]
    return {"ClerkGroupList": groups}


@operation("ClerkUploadInfo", "checkout")
def _upload_checkout(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk_id = _int(this.get("clerkid"), -1)
    setting = world.data["upload_settings"].get(str(clerk_id))
    if setting is None:
        return {"err": ERR_NOT_FOUND}
    return {"this": dict(this, clerkid=clerk_id, **setting)}


@operation("ClerkUploadInfo", "Add", "Alter")
def _upload_store(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk_id = _int(this.get("clerkid"), -1)
    if world.clerk(clerk_id) is None:
        return {"err": ERR_BAD_CALL}
    settings = world.data["upload_settings"]
    old = settings.get(str(clerk_id))
    ident = old["id"] if old else 1 + max([int(s["id"]) for s in settings.values()] or [0])
    setting = {"id": ident, "isMobilPhoneChatting": _int(this.get("isMobilPhoneChatting"))}
    settings[str(clerk_id)] = setting
    world.emit("upload_setting", {"clerkid": clerk_id, **setting})
    return {"this": dict(this, clerkid=clerk_id, **setting)}


@operation("ClerkState", "Alter", "Add", "AlterState", "updateVisitorNumber")
def _state_alter(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk_id = _int(this.get("clerkid"), -1)
    if world.clerk(clerk_id) is None:
        return {"err": ERR_BAD_CALL}
    state = world.state_of(clerk_id)
    before = dict(state)
    if "state" in this:
        state["state"] = _int(this.get("state"))
    if "visitornum" in this:
        state["visitornum"] = _int(this.get("visitornum"))
    world.emit("clerk_state", {"clerkid": clerk_id, "state": state["state"], "visitornum": state["visitornum"],
                               "before": before["state"]})
    return {"this": dict(this, **world.state_record(clerk_id))}


@operation("ClerkState", "checkout", "checkwithouttokenkey")
def _state_checkout(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerk_id = _int(this.get("clerkid"), -1)
    if world.clerk(clerk_id) is None:
        return {"err": ERR_NOT_FOUND}
    return {"this": dict(this, **world.state_record(clerk_id))}


# ---------------------------------------------------- web sites and groups


@operation("WebSite", "checkout", "checkwithouttokenkey")
def _website(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    site = world.website(_int(this.get("id"), -1))
    return {"this": dict(site)} if site else {"err": ERR_NOT_FOUND}


@operation("WebSite", "checkoutClerkList")
def _website_clerks(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    clerks = world.clerks_of_website(_int(this.get("id"), -1))
    return {"WebSiteClerk": [world.clerk_record(c) for c in clerks],
            "ClerkStateList": [world.state_record(int(c["id"])) for c in clerks]}


@operation("WebSite", "checkoutClerkGroupList")
def _website_groups(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    site = _int(this.get("id"), -1)
    return {"WebSiteClerkGroup": [world.group_record(g) for g in world.data["groups"] if int(g["websiteid"]) == site]}


@operation("WebSite", "checkoutVisitorList", "checkOnlientVisitor")
def _website_visitors(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    """The visitors on line at the site (none for an unknown site such as -1)."""
    visitors = [typed("VisitorInfo", v) for v in world.online_visitors(_int(this.get("id"), -1))]
    return {"visitor": visitors, "visitorList": visitors}


@operation("ClerkGroupInfo", "checkout")
def _group(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    group = world.group(_int(this.get("id"), -1))
    return {"this": world.group_record(group)} if group else {"err": ERR_NOT_FOUND}


@operation("ClerkGroupInfo", "checkoutClerkList", "checkoutClerkListAtClient", "getShowMem")
def _group_clerks(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    group = world.group(_int(this.get("id"), -1))
    if group is None:
        return {"err": ERR_NOT_FOUND}
    clerks = [c for c in world.data["clerks"] if int(c["id"]) in group["members"]]
    return {"ClerkList": [world.clerk_record(c) for c in clerks],
            "ClerkStateList": [world.state_record(int(c["id"])) for c in clerks],
            "memNum": len(clerks)}


@operation("Company", "checkout")
def _company(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    company = world.data["company"]
    return {"this": dict(company)} if _int(this.get("id"), -1) == int(company["id"]) else {"err": ERR_NOT_FOUND}


@operation("Company", "checkAllWebSite")
def _company_sites(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    return {"websiteList": [dict(w) for w in world.data["websites"]]}


@operation("Products", "checkoutList")
def _products(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    company = _int(this.get("companyid"), -1)
    return {"productsList": [dict(p) for p in world.data["products"] if int(p["companyid"]) == company]}


# ------------------------------------------------------------------ counters


def _bump(field: str) -> Handler:
    def bump(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
        clerk_id = _int(this.get("clerkid"), -1)
        counts = world.data["invite_records"].setdefault(str(clerk_id), {"recepnum": 0, "invitenum": 0, "acceptnum": 0})
        counts[field] += 1
        return {"this": dict(this, **counts)}
    return bump


operation("InviteRecord", "updateRecepNum")(_bump("recepnum"))
operation("InviteRecord", "updateInviteNum")(_bump("invitenum"))
operation("InviteRecord", "updateAcceptNum")(_bump("acceptnum"))


@operation("VisitCount", "AddComTimes")
def _visit_count(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    if visitor is None:
        return {"err": ERR_NOT_FOUND}
    visitor["visit"]["comtimes"] = _int(visitor["visit"].get("comtimes")) + 1
    return {"this": world.visit_count_record(visitor)}


# ------------------------------------------------- per-site configuration


@operation("WebSite", "getInviteWdCfg")
def _invite_config(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    site = _int(this.get("id"), -1)
    config = world.data.get("invite_configs", {}).get(str(site))
    if world.website(site) is None or config is None:
        return {"err": ERR_NOT_FOUND}
    return {"this": dict(world.website(site)), "InviteWd": dict(config, websiteid=site)}


@operation("WebSite", "getNoGroupClerk")
def _clerks_without_group(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    site = _int(this.get("id"), -1)
    return {"clerkList": [world.clerk_record(c) for c in world.clerks_without_group(site)]}


@operation("WebSite", "checkoutFreFileGroup")
def _file_groups(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    site = _int(this.get("id"), -1)
    return {"FreFileGroupList": [dict(g) for g in world.data.get("file_groups", []) if int(g["websiteid"]) == site]}


@operation("WebSite", "checkoutFreFileList")
def _files(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    site = _int(this.get("id"), -1)
    return {"FrequentFile": [dict(f) for f in world.data.get("files", []) if int(f["websiteid"]) == site]}


@operation("ChatType", "checkoutList")
def _chat_types(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    site = _int(this.get("websiteid"), -1)
    return {"chatTypeList": [dict(t) for t in world.data.get("chat_types", []) if int(t["websiteid"]) == site]}


# -------------------------------------------------------------- chat records
# One store for every clerk: a transfer's target downloads what the handing
# clerk uploaded.

CHAT_RECORD_FIRST_ID = 90001


def _chat_record(world: World, record_id: int) -> Optional[Dict[str, Any]]:
    return next((r for r in world.data.setdefault("chat_records", []) if int(r["id"]) == record_id), None)


def _record_fields(record: Dict[str, Any]) -> Dict[str, Any]:
    return {k: v for k, v in record.items() if k not in ("state", "deals")}


@operation("ChatRecord", "Add")
def _chat_record_add(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    fields = typed("ChatRecord", this)
    if world.clerk(_int(fields.get("clerkid"), -1)) is None or _int(fields.get("visitorid"), 0) <= 0:
        return {"err": ERR_BAD_CALL}
    records = world.data.setdefault("chat_records", [])
    fields["id"] = max([int(r["id"]) for r in records] or [CHAT_RECORD_FIRST_ID - 1]) + 1
    records.append(dict(fields, state=None, deals=[]))
    world.emit("chat_record", {"id": fields["id"], "visitorid": fields["visitorid"], "clerkid": fields["clerkid"],
                               "websiteid": fields["websiteid"], "bytes": len(fields.get("contentstr", "").encode())})
    return {"this": dict(this, id=fields["id"])}


@operation("ChatRecord", "checkout")
def _chat_record_latest(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    """The visitor's latest record on the asked site (on any site when none is asked)."""
    visitor_id = _int(this.get("visitorid"), -1)
    site = _int(this.get("websiteid"), -1)
    found = [r for r in world.data.get("chat_records", [])
             if int(r["visitorid"]) == visitor_id and (site <= 0 or int(r["websiteid"]) == site)]
    if not found:
        return {"err": ERR_NOT_FOUND}
    return {"this": _record_fields(max(found, key=lambda r: (int(r.get("endtime", 0)), int(r["id"]))))}


def _page(items: List[Dict[str, Any]], params: Dict[str, Any]) -> List[Dict[str, Any]]:
    """Page "Page" (from 1) of "DataNum" items; a count of 0 or less gives them all."""
    size = _int(params.get("DataNum"))
    if size <= 0:
        return items
    page = max(1, _int(params.get("Page"), 1))
    return items[(page - 1) * size:page * size]


@operation("ChatRecord", "checkRecordByTime")
def _chat_records_by_time(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    """The records of the clerks named in "Clerks" (ids, comma-separated) that started between the entity's
    starttime and endtime (an endtime before the start: no upper bound), oldest first, one page of them."""
    clerks = {_int(c.strip(), -1) for c in str(params.get("Clerks", "")).split(",") if c.strip()}
    start = _int(this.get("starttime"))
    end = _int(this.get("endtime"))
    found = [r for r in world.data.get("chat_records", [])
             if int(r["clerkid"]) in clerks and int(r.get("starttime", 0)) >= start
             and (end < start or int(r.get("starttime", 0)) <= end)]
    found.sort(key=lambda r: (int(r.get("starttime", 0)), int(r["id"])))
    return {"DataCount": len(found), "ChatRecordList": [_record_fields(r) for r in _page(found, params)]}


@operation("RecordState", "Add")
def _record_state(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    record = _chat_record(world, _int(this.get("recordid"), -1))
    if record is None:
        return {"err": ERR_NOT_FOUND}
    record["state"] = _int(this.get("state"))
    world.emit("chat_record_state", {"recordid": record["id"], "state": record["state"]})
    return {"this": dict(this, id=record["id"])}


@operation("DealRecord", "Add")
def _deal_record(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    record = _chat_record(world, _int(this.get("recordid"), -1))
    # Clerk -1: the handling of a conversation nobody classified.
    clerk_id = _int(this.get("clerkid"), -2)
    if record is None or (clerk_id != -1 and world.clerk(clerk_id) is None):
        return {"err": ERR_NOT_FOUND if record is None else ERR_BAD_CALL}
    deal = typed("DealRecord", this)
    deal["id"] = sum(len(r["deals"]) for r in world.data["chat_records"]) + 1
    record["deals"].append(deal)
    world.emit("chat_deal", {"recordid": record["id"], "clerkid": deal["clerkid"], "dealstatus": deal["dealstatus"],
                             "chattypename": deal.get("chattypename", "")})
    return {"this": dict(this, id=deal["id"])}


@operation("DealRecord", "checkList")
def _deal_records(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    """The deal records of the entity's chat record (every record's when recordid is 0 or less), and of
    its clerk when clerkid is above 0, in upload order, one page of them."""
    record_id = _int(this.get("recordid"))
    clerk_id = _int(this.get("clerkid"))
    deals = [d for r in world.data.get("chat_records", []) if record_id <= 0 or int(r["id"]) == record_id
             for d in r.get("deals", []) if clerk_id <= 0 or _int(d.get("clerkid")) == clerk_id]
    deals.sort(key=lambda d: _int(d.get("id")))
    return {"dealRecords": _page(deals, params), "DataCount": len(deals)}


# ------------------------------------------------------------------ visitors


def _visitor_of(world: World, this: Dict[str, Any]) -> Optional[Dict[str, Any]]:
    return world.visitor(_int(this.get("visitorid"), -1))


@operation("VisitorInfo", "checkout")
def _visitor_card(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    return {"this": dict(visitor)} if visitor else {"err": ERR_NOT_FOUND}


# What each card operation stores. The client sends the whole card with the
# members it does not set at their defaults (an empty name, channel mark 0):
# storing those would wipe the card, and the next read would hand the client
# a visitor without name or channel.
CARD_FIELDS = {
    "Alter": ("name", "telephonenumber", "mobilephone", "faxnumber", "qq", "msn", "email", "address", "company",
              "remarks"),
    "AlterIdentity": ("identity",),
}


def _visitor_card_store(world: World, this: Dict[str, Any], fields: Tuple[str, ...]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    if visitor is None:
        return {"err": ERR_NOT_FOUND}
    card = {k: v for k, v in typed("VisitorInfo", this).items() if k in fields}
    visitor.update(card)
    visitor["updatetime"] = int(world.clock())
    world.emit("visitor_card", {"visitorid": visitor["visitorid"], "fields": card})
    return {"this": dict(visitor)}


@operation("VisitorInfo", "Alter")
def _visitor_card_alter(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    return _visitor_card_store(world, this, CARD_FIELDS["Alter"])


@operation("VisitorInfo", "AlterIdentity")
def _visitor_identity_alter(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    return _visitor_card_store(world, this, CARD_FIELDS["AlterIdentity"])


@operation("VisitorInfo", "checkoutProductList")
def _visitor_products(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    if visitor is None:
        return {"err": ERR_NOT_FOUND}
    return {"this": dict(visitor), "productList": world.visitor_products(visitor)}


@operation("VisitorInfo", "bulksUpdateProducts")
def _visitor_products_store(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    listed = params.get("productList")
    if visitor is None or not isinstance(listed, list):
        return {"err": ERR_NOT_FOUND if visitor is None else ERR_BAD_CALL}
    known = {int(p["id"]) for p in world.data["products"]}
    ids = [_int(p.get("id")) for p in listed if isinstance(p, dict)]
    if any(i not in known for i in ids):
        return {"err": ERR_BAD_CALL}
    visitor["products"] = ids
    world.emit("visitor_products", {"visitorid": visitor["visitorid"], "products": ids})
    return {"this": dict(visitor)}


@operation("VisitCount", "checkout")
def _visit_count_checkout(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    if visitor is None:
        return {"err": ERR_NOT_FOUND}
    return {"this": world.visit_count_record(visitor), "visitPages": [dict(p) for p in visitor.get("pages", [])]}


# The direct-chat answer when another clerk serves the visitor already.
ERR_TAKEN = 20


@operation("VisitCount", "DirectChatting")
def _direct_chat(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    clerk_id = _int(this.get("recepclerkid"), -1)
    if visitor is None or int(visitor.get("state", 0)) == 0 or world.clerk(clerk_id) is None:
        return {"err": ERR_NOT_FOUND, "otherclerkid": 0}
    serving = int(visitor["visit"].get("recepclerkid", 0))
    if int(visitor["state"]) == 2 and serving not in (0, clerk_id):
        return {"err": ERR_TAKEN, "otherclerkid": serving, "this": world.visit_count_record(visitor)}
    visitor["state"] = 2
    visitor["visit"]["recepclerkid"] = clerk_id
    world.emit("visitor_state", {"visitorid": visitor["visitorid"], "state": 2, "recepclerkid": clerk_id})
    return {"otherclerkid": clerk_id, "this": world.visit_count_record(visitor)}


@operation("VisitorState", "checkout")
def _visitor_state(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    return {"this": world.visitor_state_record(visitor)} if visitor else {"err": ERR_NOT_FOUND}


@operation("VisitorState", "updateState")
def _visitor_state_update(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    state = _int(this.get("state"), -1)
    if visitor is None or state not in (0, 1, 2, 3, 4):
        return {"err": ERR_NOT_FOUND if visitor is None else ERR_BAD_CALL}
    visitor["state"] = state
    world.emit("visitor_state", {"visitorid": visitor["visitorid"], "state": state,
                                 "recepclerkid": int(visitor["visit"].get("recepclerkid", 0))})
    return {"this": world.visitor_state_record(visitor)}


@operation("WebRecord", "checkout")
def _web_record(world: World, this: Dict[str, Any], params: Dict[str, Any]) -> Dict[str, Any]:
    visitor = _visitor_of(world, this)
    record = world.web_record(visitor, _int(this.get("id"), -1)) if visitor else None
    return {"this": record} if record else {"err": ERR_NOT_FOUND}


def type_reply(method: str, reply: Dict[str, Any]) -> Dict[str, Any]:
    """The reply with "this" and every listed member in the wire types of the schema."""
    entity, op = split_method(method)
    entity_schema = schema().get(entity)
    if entity_schema is None:
        return reply
    if isinstance(reply.get("this"), dict):
        reply["this"] = typed(entity, reply["this"])
    declared = entity_schema["operations"].get(op, {}).get("reply", [])
    for item in declared:
        name, _, kind = item.partition(":")
        value = reply.get(name)
        if kind.startswith("list<") and isinstance(value, list):
            inner = kind[5:-1]
            if inner in schema():
                reply[name] = [typed(inner, v) for v in value if isinstance(v, dict)]
        elif kind in schema() and isinstance(value, dict):
            reply[name] = typed(kind, value)
        elif kind == "int" and name in reply:
            reply[name] = _int(value)
    return reply


# ------------------------------------------------------- scripted visitors


def chat_message_xml(text: str, face: str = "宋体", size: int = 10, colour: str = "000000",
                     emotions: Sequence[str] = ()) -> str:
    """A text line as the chat panel writes it: one <m> element of type 0 with the font attributes.
    Each emoticon symbol (the client's codes "e01".."e45", resources/README.md) follows the text as one
    placeholder blank with an <f> child (p its position, c the symbol, b="1")."""
    def attr(value: str) -> str:
        out = []
        for ch in value:
            if ch in _XML_ESCAPES:
                out.append(_XML_ESCAPES[ch])
            elif ord(ch) < 0x20:
                out.append(f"&#x{ord(ch):02X};")
            else:
                out.append(ch)
        return "".join(out)
    head = f'<m type="0" t="{attr(text + " " * len(emotions))}" f="{attr(face)}" w="400" h="{size}" c="{colour}" cs="134"'
    if not emotions:
        return head + " />\n"
    items = "".join(f'<f p="{len(text) + n}" c="{attr(symbol)}" b="1" />' for n, symbol in enumerate(emotions))
    return f"{head}>{items}</m>\n"


_XML_ESCAPES = {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;"}

SCRIPT_STEPS = ("arrive", "browse", "type", "chat", "offer", "leave")


class ScriptError(ValueError):
    pass


def check_script(steps: Any, data: Dict[str, Any]) -> List[Dict[str, Any]]:
    """The steps when each names a known visitor and action; ScriptError otherwise."""
    if not isinstance(steps, list):
        raise ScriptError("a script is a list of steps")
    known = {int(v["visitorid"]) for v in data.get("visitors", [])}
    for n, step in enumerate(steps):
        if not isinstance(step, dict) or step.get("do") not in SCRIPT_STEPS:
            raise ScriptError(f"step {n}: 'do' is one of {', '.join(SCRIPT_STEPS)}")
        if _int(step.get("visitor"), -1) not in known:
            raise ScriptError(f"step {n}: no visitor {step.get('visitor')!r} in the world")
    return steps


class VisitorActions:
    """What a visitor does in a script, applied to the world: each step changes
    the visitor's records as the service would and answers the commands the
    visitor sends the clerk ([(tag, fields)], fields as message_server's
    build_command takes them)."""

    def __init__(self, w: World, files_url: str = "") -> None:
        self.world = w
        self.said: Dict[int, int] = {}
        # Where an "offer" step's file lies unless the step names a "url" (the web services' /files/).
        self.files_url = files_url

    def sign_in_fields(self, visitor_id: int, texts_of: Optional[int] = None) -> Dict[str, Any]:
        """The "CLESIGN" of a visitor: its four records as XML-RPC value texts, built from the world.
        With `texts_of` the texts are those of that other visitor (a forged notice)."""
        from .sign_in_samples import value_text
        with self.world.lock:
            visitor = self.world.visitor(visitor_id if texts_of is None else texts_of)
            if visitor is None:
                raise ScriptError(f"no visitor {visitor_id if texts_of is None else texts_of} in the world")
            record = self.world.web_record(visitor) or {}
            return {
                "visitor_id": visitor_id, "referrer": str(visitor["visit"].get("referece", "")),
                "second_text": "", "sign_in_value": _int(record.get("id")), "website_id": int(visitor["websiteid"]),
                "visitor_info": value_text(typed("VisitorInfo", visitor)),
                "visitor_state": value_text(self.world.visitor_state_record(visitor)),
                "web_record": value_text(record) if record else "",
                "visit_count": value_text(self.world.visit_count_record(visitor)),
            }

    def _open_page(self, visitor: Dict[str, Any], page: str) -> None:
        pages = visitor.setdefault("pages", [])
        base = pages[-1] if pages else {"referece": visitor["visit"].get("referece", ""), "keyword": "",
                                        "visitorip": visitor["visit"].get("visitorip", ""),
                                        "area1": visitor["visit"].get("area1", ""), "area2": ""}
        ident = int(visitor["visitorid"]) * 10 + len(pages)
        site = self.world.website(int(visitor["websiteid"]))
        address = site["address"] if site else "http://www.example.com/"
        record = dict(base, id=ident, visitorid=int(visitor["visitorid"]), websiteid=int(visitor["websiteid"]),
                      webname=page, weburl=f"{address}page{len(pages)}.html", inserttime=int(self.world.clock()),
                      outtime=0, keywordusercount=ident)
        pages.append(record)
        visitor["visit"].update(visitpage=record["weburl"], pagename=page)

    @staticmethod
    def _set_source(visitor: Dict[str, Any], step: Dict[str, Any]) -> None:
        """Where the visitor of an arrive or browse step comes from, when the step says it: the area,
        the referrer and the search keyword of the visit and of the page just opened."""
        for name, field in (("area", "area1"), ("referrer", "referece"), ("keyword", "keyword")):
            if name in step:
                visitor["visit"][field] = str(step[name])
                visitor["pages"][-1][field] = str(step[name])

    def step(self, step: Dict[str, Any], clerk_id: int = DEMO_CLERK_ID) -> List[Tuple[str, Dict[str, Any]]]:
        visitor_id = _int(step.get("visitor"), -1)
        action = step.get("do")
        with self.world.lock:
            visitor = self.world.visitor(visitor_id)
            if visitor is None or action not in SCRIPT_STEPS:
                raise ScriptError(f"cannot {action!r} visitor {visitor_id}")
            visit = visitor["visit"]
            if action == "arrive":
                visitor["state"] = 1
                visit.update(vistimes=_int(visit.get("vistimes")) + 1, intime=int(self.world.clock()), outtime=0)
                self._open_page(visitor, str(step.get("page", "首页")))
                self._set_source(visitor, step)
            elif action == "browse":
                self._open_page(visitor, str(step.get("page", "产品页")))
                self._set_source(visitor, step)
            elif action in ("type", "offer"):
                pass  # the clerk sees it; the visitor's records stay as they are
            elif action == "chat":
                if "text" in step:
                    text = str(step["text"])
                else:  # the visitor's own lines in turn
                    lines = visitor.get("lines") or ["你好"]
                    text = str(lines[self.said.get(visitor_id, 0) % len(lines)])
                    self.said[visitor_id] = self.said.get(visitor_id, 0) + 1
                if int(visitor.get("state", 0)) != 2:
                    visitor["state"] = 2
                    visit.update(recepclerkid=clerk_id, comtimes=_int(visit.get("comtimes")) + 1)
            else:
                visitor["state"] = 0
                visit["outtime"] = int(self.world.clock())
            state = int(visitor["state"])
        self.world.emit("visitor_state", {"visitorid": visitor_id, "state": state,
                                          "recepclerkid": int(visitor["visit"].get("recepclerkid", 0))})
        if step.get("silent"):
            return []  # the world changes, the clerk hears of it only by asking
        if action in ("arrive", "browse"):
            texts_of = step.get("texts_of")
            return [("CLESIGN", self.sign_in_fields(visitor_id, None if texts_of is None else _int(texts_of)))]
        if action == "type":
            return [("INPUTCLE", {"text": str(step.get("text", "……"))})]
        if action == "offer":
            name = str(step.get("file", "hello.txt"))
            return [("CLEFILET", {"file_url": str(step.get("url", self.files_url + name)), "file_name": name})]
        if action == "chat":
            if "xml" in step:  # the visitor's own document as it stands, for what a client must withstand
                return [("SDTXTMSG", {"text": str(step["xml"])})]
            if "xml_hex" in step:  # the same as bytes, which need be neither XML nor UTF-8
                return [("SDTXTMSG", {"text": bytes.fromhex(str(step["xml_hex"])).decode("utf-8", "surrogateescape")})]
            return [("SDTXTMSG", {"text": chat_message_xml(text, emotions=[str(e) for e in step.get("emotions", [])])})]
        return [("SESSCLOS", {"visitor_id": visitor_id})]


def user_centre_config(data: Dict[str, Any], token: str) -> Dict[str, Any]:
    """The user centre's configuration for this world (handle_command "config")."""
    return {"accounts": dict(data["accounts"]), "uid": dict(data["uids"]), "users": copy.deepcopy(data["users"]),
            "modules": copy.deepcopy(data["modules"]), "token": token, "cfgid": CLERK_MODULE_ID,
            "user_modules": copy.deepcopy(data["user_modules"]), "digest_passwords": True, "fresh_tokens": True}


def split_method(method: str) -> Tuple[str, str]:
    """("ClerkState", "Alter") of "CVZBaseClerkState__Alter"; ("", method) for other names."""
    head, _, op = method.partition("__")
    return (head[len("CVZBase"):] if head.startswith("CVZBase") else head), op
