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

// A long insert (a downloaded history) is parsed at once, in order, into
// its one div, but laid out over several turns: all but its last lines wait
// hidden in groups that vzShowEarlier shows, the latest first. Laying out a
// thousand lines at once stops the client for longer than a clerk may wait.
// The waiting groups are marked in the page itself; vzShowAll shows them
// before the page is saved.
var vzGroupNodes = 240;
var vzLastGroupNodes = 90;
var vzWaitingClass = 'vzEarlier';

// Whether a group may end after this node: a line's floated header stays
// with its body.
function vzEndsGroup(node) {
    var name = node.nodeType === 1 ? node.className : '';
    return name !== 'sender' && name !== 'sender_me' && name !== 'time' && name !== 'time_me';
}

// Moves at least count nodes from the front of source into a new hidden
// group at the end of div.
function vzMoveGroup(source, div, count) {
    var group = document.createElement('div');
    var moved = 0;
    while (source.firstChild && (moved < count || !vzEndsGroup(group.lastChild))) {
        group.appendChild(source.firstChild);
        ++moved;
    }
    group.className = vzWaitingClass;
    group.setAttribute('style', 'display:none');
    div.appendChild(group);
}

// Returns the number of groups that wait.
function InsertMsg(strHtml, nID) {
    var div = document.createElement('div');
    div.id = String(nID);
    div.className = 'Message';
    div.innerHTML = strHtml;
    var nodes = div.childNodes.length;
    if (nodes <= vzGroupNodes + vzLastGroupNodes) {
        vzContentBox().appendChild(div);
        return 0;
    }
    var source = div;
    div = document.createElement('div');
    div.id = source.id;
    div.className = source.className;
    var waiting = 0;
    while (source.childNodes.length > vzLastGroupNodes + vzGroupNodes) {
        vzMoveGroup(source, div, vzGroupNodes);
        ++waiting;
    }
    // What is left is no more than two groups; the part shown at once is
    // the last one.
    if (source.childNodes.length > vzLastGroupNodes) {
        vzMoveGroup(source, div, source.childNodes.length - vzLastGroupNodes);
        ++waiting;
    }
    while (source.firstChild)
        div.appendChild(source.firstChild);
    vzContentBox().appendChild(div);
    return waiting;
}

// Shows the latest group that waits; returns how many still wait.
function vzShowEarlier() {
    var waiting = vzContentBox().getElementsByClassName(vzWaitingClass);
    if (waiting.length === 0)
        return 0;
    var group = waiting[waiting.length - 1];
    group.removeAttribute('style');
    group.removeAttribute('class');
    return waiting.length;
}

function vzShowAll() {
    while (vzShowEarlier() > 0) {
    }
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
