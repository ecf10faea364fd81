"""The web pages the clerk client shows inside itself, as the service serves them.

    management_page(cfgid)   the desk's management page of the demo company, at the
                             module login address (KefuModuleLoginURL plus dshd=1)
    sign_up_page()           the sign-up page (SignUpURL?c=RegClient); its script
                             talks to the client through window.objectWin
    news_page(news_id)       an announced news page (/news/ID)

Every page is self-contained: inline style and script, no outside resource.
"""

from __future__ import annotations

from xml.sax.saxutils import escape

COMPANY = "示例贸易有限公司"

_STYLE = """
body { margin: 0; font-family: "Noto Sans CJK SC", sans-serif; font-size: 13px; color: #333; background: #f5f7fa; }
header { background: #1e6fa8; color: #fff; padding: 10px 18px; }
header h1 { margin: 0; font-size: 17px; font-weight: normal; }
header span { float: right; font-size: 12px; opacity: .85; }
nav { background: #fff; border-bottom: 1px solid #dde3ea; padding: 6px 18px; }
nav a { color: #1e6fa8; margin-right: 16px; text-decoration: none; }
main { padding: 14px 18px; }
.cards { display: flex; gap: 12px; margin-bottom: 14px; }
.card { flex: 1; background: #fff; border: 1px solid #dde3ea; border-radius: 4px; padding: 10px 12px; }
.card b { display: block; font-size: 22px; color: #1e6fa8; font-weight: normal; }
table { border-collapse: collapse; width: 100%; background: #fff; }
th, td { border: 1px solid #dde3ea; padding: 5px 8px; text-align: left; }
th { background: #eef3f8; font-weight: normal; color: #555; }
.on { color: #2a9d3c; } .away { color: #d28a00; } .off { color: #999; }
form p { margin: 8px 0; } label { display: inline-block; width: 70px; color: #555; }
input { width: 220px; padding: 3px; border: 1px solid #c5ced8; }
button { background: #1e6fa8; color: #fff; border: 0; padding: 5px 16px; margin-right: 8px; }
"""


def _page(title: str, body: str, script: str = "") -> bytes:
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title><style>%s</style></head>"
            "<body>%s%s</body></html>" % (escape(title), _STYLE, body,
                                          "<script>%s</script>" % script if script else "")).encode("utf-8")


CLERKS = [("小王", "售前一组", "on", "在线", 3), ("李娜", "售前一组", "away", "离开", 1),
          ("陈晨", "售后服务", "on", "在线", 2), ("赵磊", "售后服务", "off", "离线", 0)]
SITES = [("官方商城", "shop.demo.example", 128), ("售后中心", "help.demo.example", 37)]


def management_page(cfgid: int) -> bytes:
    rows = "".join("<tr><td>%s</td><td>%s</td><td class='%s'>%s</td><td>%d</td></tr>"
                   % (escape(n), escape(g), c, escape(s), k) for n, g, c, s, k in CLERKS)
    sites = "".join("<tr><td>%s</td><td>%s</td><td>%d</td></tr>" % (escape(n), escape(h), v) for n, h, v in SITES)
    body = (
        "<header><span>模块 %d · 客服工作台</span><h1>%s · 企业管理</h1></header>" % (cfgid, escape(COMPANY))
        + "<nav><a href='/kf/clerks.php'>客服管理</a><a href='/kf/sites.php'>网站管理</a>"
        "<a href='/kf/records.php'>对话记录</a><a href='/kf/stats.php'>统计报表</a>"
        "<a href='https://www.demo.example/help' target='_blank'>帮助中心</a></nav>"
        "<main><div class='cards'>"
        "<div class='card'>今日访客<b>165</b></div><div class='card'>今日对话<b>42</b></div>"
        "<div class='card'>在线客服<b>2 / 4</b></div><div class='card'>满意度<b>96%</b></div></div>"
        "<h3>客服</h3><table><tr><th>昵称</th><th>分组</th><th>状态</th><th>当前对话</th></tr>" + rows + "</table>"
        "<h3>网站</h3><table><tr><th>名称</th><th>域名</th><th>今日访客</th></tr>" + sites + "</table></main>"
    )
    return _page("企业管理", body)


SIGN_UP_SCRIPT = """
function bridge() { return window.objectWin || null; }
function signUp() {
  var account = document.getElementById('account').value;
  var password = document.getElementById('password').value;
  document.getElementById('done').style.display = 'block';
  document.getElementById('code').textContent = 'KF-' + (1000 + account.length * 7);
  var b = bridge();
  if (b && document.getElementById('login').checked) b.openLoginWindow(account, password);
  return false;
}
function copyCode() { var b = bridge(); if (b) b.copyClerkCode(document.getElementById('code').textContent); }
function leave() { var b = bridge(); if (b) b.exitRegisterWindow(); }
"""


def sign_up_page() -> bytes:
    body = (
        "<header><h1>注册新账号</h1></header><main>"
        "<form onsubmit='return signUp()'>"
        "<p><label>公司名称</label><input id='company' value='%s'></p>"
        "<p><label>账号</label><input id='account' placeholder='邮箱或手机号'></p>"
        "<p><label>密码</label><input id='password' type='password'></p>"
        "<p><label></label><input id='login' type='checkbox' checked style='width:auto'> 注册后直接登录</p>"
        "<p><label></label><button type='submit'>注册</button>"
        "<button type='button' onclick='leave()'>取消</button></p></form>"
        "<div id='done' style='display:none'>注册成功，您的工号：<b id='code'></b> "
        "<button type='button' onclick='copyCode()'>复制工号</button></div></main>" % escape(COMPANY)
    )
    return _page("用户注册", body, SIGN_UP_SCRIPT)


def news_page(news_id: int) -> bytes:
    body = (
        "<main><h2>客服工作台新版本上线</h2><p style='color:#888'>资讯 %d · 2026-12-15</p>"
        "<p>新版工作台支持访客轨迹按天查看、对话转接原因填写，以及企业管理页面的内嵌浏览。</p>"
        "<p><a href='https://www.demo.example/news/%d' target='_blank'>查看详情</a></p></main>" % (news_id, news_id)
    )
    return _page("最新资讯", body)
