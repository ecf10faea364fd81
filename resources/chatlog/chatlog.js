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
