"""The demo company that the whole simulated service serves (see launch.py).

The world is plain data (`demo_data`): the accounts of the user centre, the
company, its web sites, clerk groups, clerks with their state records, the
clerks' upload settings and products. The remote API answers from it through
`World.answer`, one small function per XML-RPC method, registered with
`@operation("Entity", "op")` for the method "CVZBase<Entity>__<op>". A method
without a function keeps the remote API's echo answer, so the world grows one
operation at a time: add data to `demo_data` and a function here.

Calls change the world where the real service would (a clerk state altered,
an upload setting added) and each change is reported to `emit(kind, fields)`,
the launcher's event log. Everything runs under the world's lock; `snapshot`
gives a JSON copy.
"""

from __future__ import annotations

import copy
import hashlib
import threading
from typing import Any, Callable, Dict, List, Optional, Tuple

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


def demo_data() -> Dict[str, Any]:
    """A fresh copy of the demo company. Ids are unique per kind."""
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
    ]
    return {
        "company": {"id": COMPANY_ID, "name": "示例商城有限公司", "phone": "0755-1234", "address": "深圳市南山区某路1号",
                    "compage": "http://www.example.com/"},
        "websites": [
            {"id": 301, "name": "示例商城", "address": "http://shop.example.com/", "companyid": COMPANY_ID,
             "addtime": 1700000000, "lantype": 0},
            {"id": 302, "name": "示例论坛", "address": "http://bbs.example.com/", "companyid": COMPANY_ID,
             "addtime": 1700000100, "lantype": 0},
        ],
        "groups": [
            {"id": 401, "name": "售前咨询", "websiteid": 301, "isopenmember": 1, "isshowname": 1, "position": 1,
             "members": [DEMO_CLERK_ID, 9002]},
            {"id": 402, "name": "售后服务", "websiteid": 302, "isopenmember": 1, "isshowname": 1, "position": 2,
             "members": [9003, 9004]},
        ],
        # web site id -> clerk ids serving it
        "website_clerks": {"301": [DEMO_CLERK_ID, 9002, 9003], "302": [DEMO_CLERK_ID, 9003, 9004]},
        "clerks": clerks,
        # clerk id -> state record (0 off line, 1 on line, 2 busy, 3 away, 6 mobile)
        "clerk_states": {"9001": {"state": 0, "visitornum": 0}, "9002": {"state": 1, "visitornum": 2},
                         "9003": {"state": 2, "visitornum": 1}, "9004": {"state": 0, "visitornum": 0}},
        # clerk id -> upload setting; none stored for the demo clerk yet (the client adds it)
        "upload_settings": {"9002": {"id": 1, "isMobilPhoneChatting": 0}},
        "products": [{"id": 801, "companyid": COMPANY_ID, "name": "智能手表"},
                     {"id": 802, "companyid": COMPANY_ID, "name": "蓝牙耳机"}],
        "invite_records": {},
        "visit_counts": {},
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


def scaled_data(sites: int, colleagues: int, visitors: int) -> Dict[str, Any]:
    """The demo company grown to `sites` web sites, `colleagues` colleagues (in two
    groups per site, states cycling through on line, busy, away, off line) and
    `visitors` online visitors spread over the sites: for load runs."""
    data = demo_data()
    data["websites"] = [{"id": 301 + i, "name": f"网站{i + 1}", "address": f"http://site{i + 1}.example.com/",
                         "companyid": COMPANY_ID, "addtime": 1700000000 + i, "lantype": 0} for i in range(sites)]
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
    data["website_clerks"] = {str(site): [c["id"] for c in clerks] for site in site_ids}
    cycle = [1, 2, 3, 0]
    data["clerk_states"] = {str(c["id"]): {"state": 0 if c is demo else cycle[i % 4], "visitornum": 0}
                            for i, c in enumerate(clerks)}
    data["visitors"] = [{"id": 70001 + i, "visitorid": 70001 + i, "name": f"访客{i + 1}",
                         "websiteid": site_ids[i % len(site_ids)] if site_ids else 0, "ischat": 0}
                        for i in range(visitors)]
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
                 emit: Optional[Callable[[str, Dict[str, Any]], None]] = None) -> None:
        self.lock = threading.RLock()
        self.data = data if data is not None else demo_data()
        self.emit = emit or (lambda kind, fields: None)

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
        return reply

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

    # ---- the control interface's side

    def snapshot(self) -> Dict[str, Any]:
        with self.lock:
            return copy.deepcopy(self.data)

    def update(self, path: List[str], value: Any) -> None:
        """Sets data[path[0]][path[1]]... = value (dict keys, or list indices in decimal)."""
        if not path:
            raise ValueError("empty path")
        with self.lock:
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
    visitors = [dict(v) for v in world.data.get("visitors", []) if int(v.get("websiteid", -1)) == _int(this.get("id"))]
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
    key = str(_int(this.get("visitorid"), -1))
    world.data["visit_counts"][key] = world.data["visit_counts"].get(key, 0) + 1
    return {"this": dict(this, comtimes=world.data["visit_counts"][key])}


def user_centre_config(data: Dict[str, Any], token: str) -> Dict[str, Any]:
    """The user centre's configuration for this world (handle_command "config")."""
    return {"accounts": dict(data["accounts"]), "uid": dict(data["uids"]), "users": copy.deepcopy(data["users"]),
            "modules": copy.deepcopy(data["modules"]), "token": token, "cfgid": CLERK_MODULE_ID,
            "user_modules": copy.deepcopy(data["user_modules"]), "digest_passwords": True, "fresh_tokens": True}


def split_method(method: str) -> Tuple[str, str]:
    """("ClerkState", "Alter") of "CVZBaseClerkState__Alter"; ("", method) for other names."""
    head, _, op = method.partition("__")
    return (head[len("CVZBase"):] if head.startswith("CVZBase") else head), op
