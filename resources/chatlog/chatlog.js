// The chat log page's functions. The client calls them with arguments that
// are complete JavaScript string literals made by its one string encoder;
// the HTML they carry was escaped where it holds outside text.
//
// The page is saved whole and loaded again (the per-visitor cache), so this
// script holds no state of its own, and it never spells a closing div tag:
// the cache inserts lines before the page's last one.

function vzContentBox() {
    return document.getElementById('contentbox');
}

// Appends a div with the given id, class and inner HTML to contentbox.
function vzAppendDiv(divid, strHtml, classname) {
    var div = document.createElement('div');
    div.id = String(divid);
    div.className = classname;
    div.innerHTML = strHtml;
    vzContentBox().appendChild(div);
    return div;
}

function InsertMsg(strHtml, nID) {
    vzAppendDiv(nID, strHtml, 'Message');
}

// A long insert (a downloaded history) comes in parts, its last part first:
// a thousand lines parsed and laid out at once stop the client for longer
// than a clerk may wait. The line's div is marked as filling until its
// first part went in; each earlier part goes in as a div of its own before
// the parts already there.
var vzFillingAttribute = 'data-vz-filling';

function vzInsertLastPart(strHtml, nID) {
    vzAppendDiv(nID, strHtml, 'Message').setAttribute(vzFillingAttribute, '');
}

function vzInsertEarlierPart(strHtml, first) {
    var div = vzContentBox().querySelector('[' + vzFillingAttribute + ']');
    if (!div)
        return;
    var part = document.createElement('div');
    part.innerHTML = strHtml;
    div.insertBefore(part, div.firstChild);
    if (first)
        div.removeAttribute(vzFillingAttribute);
}

// Lays out a line of each kind of text the log shows and takes it away in
// the same call: the engine loads the fonts for it now, in a turn of its
// own, instead of when the first line comes.
function vzWarmFonts() {
    var line = document.createElement('div');
    line.className = 'Message';
    var parts = [['sender', '访客 Agx'], ['time', '10:00'], ['sender_me', '客服 Agx'], ['time_me', '10:00'],
                 ['content', '您好，请问 Agx 123 &'], ['TipInfo', '提示 Agx']];
    for (var i = 0; i < parts.length; ++i) {
        var div = document.createElement('div');
        div.className = parts[i][0];
        div.textContent = parts[i][1];
        line.appendChild(div);
    }
    var styled = document.createElement('div');
    styled.className = 'content';
    styled.style.fontSize = '10pt';
    styled.textContent = '您好，请问 Agx 123 &';
    line.appendChild(styled);
    var link = document.createElement('a');
    link.textContent = 'http://example.com/';
    styled.appendChild(link);
    document.body.appendChild(line);
    var height = line.offsetHeight;
    document.body.removeChild(line);
    return height;
}

function ClearMsg() {
    vzContentBox().innerHTML = '';
}

function scrollToBottom() {
    document.body.scrollTop = document.body.scrollHeight;
}

function scrollToTop() {
    document.body.scrollTop = 0;
}

function createHtml(divid, strHtml, classname) {
    try {
        vzAppendDiv(divid, '', classname).innerHTML = strHtml;
    } catch (e) {
    }
}

function createProgress(divid, strMessage) {
    try {
        var box = vzAppendDiv(divid, '', 'ProgressBox');
        var message = document.createElement('div');
        message.className = 'Msg';
        message.innerHTML = strMessage;
        var track = document.createElement('div');
        track.className = 'Progress';
        track.appendChild(document.createElement('div'));
        var speed = document.createElement('div');
        speed.className = 'Speed';
        box.appendChild(message);
        box.appendChild(track);
        box.appendChild(speed);
    } catch (e) {
    }
}

// A transfer's line shown anew where it stands.
function replaceHtml(divid, strHtml) {
    try {
        var element = document.getElementById(String(divid));
        var box = vzContentBox();
        if (element && box.contains(element) && element !== box)
            element.innerHTML = strHtml;
    } catch (e) {
    }
}

function removeElement(divid) {
    try {
        var element = document.getElementById(String(divid));
        var box = vzContentBox();
        if (element && box.contains(element) && element !== box)
            element.parentNode.removeChild(element);
    } catch (e) {
    }
}

function img_preview(img) {
    if (typeof objectPreview !== 'undefined' && img && img.src)
        objectPreview.previewImg(img.src);
}

function opencurrentfile(element) {
    if (typeof objectPreview !== 'undefined' && element)
        objectPreview.openCurrentFile(element.getAttribute('rel') || '');
}

function opencurrentfolder(element) {
    if (typeof objectPreview !== 'undefined' && element)
        objectPreview.openCurrentFolder(element.getAttribute('rel') || '');
}
