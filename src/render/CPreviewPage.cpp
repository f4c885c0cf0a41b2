/*
 * Builds a single HTML page that shows two documents page by page next to each other, and
 * separately a small SVG picture of one document's first page. Both routes open a CRenderSource,
 * build a CRenderScene from it and hand that to CRenderSvgWriter. The HTML is streamed in three
 * parts: a head with its placeholders filled in, one section per page number, then a fixed tail
 * whose script attaches to the sections already in the document. A document that cannot be opened
 * fails the call, while a single page that cannot be built only leaves a message in its place.
 */
#include "CPreviewPage.h"

#include "CRenderScene.h"
#include "CRenderSource.h"
#include "CRenderSvgWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The %...% marks are filled in by write(); %TITLE% stands twice and both places are replaced.
// data-ready starts at 0 and becomes 1 only as the script's last step, so a page whose script
// stopped early can be told from a finished one.
const char pageHead[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<title>%TITLE%</title>
<style>
body { font-family: sans-serif; margin: 0; background: #eee; }
header { padding: 8px 16px; background: #234; color: #fff; }
header p { margin: 2px 0; font-size: 13px; }
section.page { margin: 12px; background: #fff; padding: 8px; border: 1px solid #ccc; }
section.page h2 { font-size: 16px; margin: 4px 0 8px 0; }
.pair { display: flex; gap: 8px; }
.side { flex: 1 1 0; min-width: 0; }
.side h3 { font-size: 13px; margin: 2px 0; color: #555; }
.view { border: 1px solid #999; height: 70vh; overflow: hidden; cursor: grab; background: #fafafa; }
.view svg { width: 100%; height: 100%; display: block; }
.view .missing { padding: 20px; color: #a00; }
g[data-id] { cursor: pointer; }
g.selected > * { filter: drop-shadow(0 0 3px #f0f); }
#info { position: fixed; right: 12px; bottom: 12px; background: #fff; border: 1px solid #333;
        padding: 8px 12px; font-size: 13px; min-width: 220px; box-shadow: 0 2px 6px #0004; }
#errors { color: #a00; }
</style></head>
<body data-ready="0">
<header><h1 style="font-size:18px;margin:4px 0">%TITLE%</h1>
<p>Input: %INPUT%</p><p>Output: %OUTPUT%</p>
<p>Wheel: zoom. Drag: pan. Double click: whole page. Click an object: its id, type and outcome. Red outline: lost, not in the output.</p>
</header>
<div id="errors"></div>
)";

// Zoom and pan only rewrite each SVG's viewBox. A wheel step keeps the point under the pointer in
// place: with x 0, width 100 and the pointer at 50, zooming in by 0.8 gives x 10 and width 80. The
// mouseup handler clears `drag` through a zero timeout because the click event comes after mouseup
// and must still see `drag.moved`; otherwise each pan would end by selecting an object. Values
// reach the info box as text nodes, so markup characters in them show literally.
const char pageTail[] = R"(<div id="info">Click an object.</div>
<script>
(function () {
  var errors = document.getElementById('errors');
  window.addEventListener('error', function (e) {
    errors.textContent += 'Script error: ' + e.message + '\n';
    document.body.setAttribute('data-errors', errors.textContent);
  });
  var info = document.getElementById('info');
  var selected = null;
  function box(svg) {
    var v = svg.getAttribute('viewBox').split(/[ ,]+/).map(Number);
    return { x: v[0], y: v[1], w: v[2], h: v[3] };
  }
  function setBox(svg, b) { svg.setAttribute('viewBox', [b.x, b.y, b.w, b.h].join(' ')); }
  function attach(view) {
    var svg = view.querySelector('svg');
    if (!svg) return;
    svg.removeAttribute('width');
    svg.removeAttribute('height');
    var home = svg.getAttribute('viewBox');
    var drag = null;
    view.addEventListener('wheel', function (e) {
      e.preventDefault();
      var b = box(svg), r = svg.getBoundingClientRect();
      var f = e.deltaY < 0 ? 0.8 : 1.25;
      var px = b.x + (e.clientX - r.left) / r.width * b.w;
      var py = b.y + (e.clientY - r.top) / r.height * b.h;
      setBox(svg, { x: px - (px - b.x) * f, y: py - (py - b.y) * f, w: b.w * f, h: b.h * f });
    }, { passive: false });
    view.addEventListener('mousedown', function (e) {
      drag = { x: e.clientX, y: e.clientY, b: box(svg), moved: false };
    });
    window.addEventListener('mousemove', function (e) {
      if (!drag) return;
      var r = svg.getBoundingClientRect();
      var dx = (e.clientX - drag.x) / r.width * drag.b.w;
      var dy = (e.clientY - drag.y) / r.height * drag.b.h;
      if (Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) > 3) drag.moved = true;
      setBox(svg, { x: drag.b.x - dx, y: drag.b.y - dy, w: drag.b.w, h: drag.b.h });
    });
    window.addEventListener('mouseup', function () { setTimeout(function () { drag = null; }, 0); });
    view.addEventListener('dblclick', function () { svg.setAttribute('viewBox', home); });
    view.addEventListener('click', function (e) {
      if (drag && drag.moved) return;
      var g = e.target.closest ? e.target.closest('g[data-id]') : null;
      if (!g) return;
      if (selected) selected.classList.remove('selected');
      selected = g;
      g.classList.add('selected');
      var title = g.querySelector(':scope > title');
      info.innerHTML = '';
      [['id', g.getAttribute('data-id')], ['type', g.getAttribute('data-type')],
       ['outcome', g.getAttribute('data-outcome') || 'not known'],
       ['reason', title ? title.textContent : '']].forEach(function (row) {
        if (!row[1]) return;
        var line = document.createElement('div');
        var key = document.createElement('b');
        key.textContent = row[0] + ': ';
        line.appendChild(key);
        line.appendChild(document.createTextNode(row[1]));
        info.appendChild(line);
      });
    });
  }
  var views = document.querySelectorAll('.view');
  for (var i = 0; i < views.length; ++i) attach(views[i]);
  document.body.setAttribute('data-pictures', String(document.querySelectorAll('.view svg').length));
  document.body.setAttribute('data-objects', String(document.querySelectorAll('.view g[data-id]').length));
  // Objects that take up room on the screen: a picture that failed to draw
  // shows none.
  var drawn = 0;
  document.querySelectorAll('.view g[data-id]').forEach(function (g) {
    var b = g.getBBox();
    if (b.width > 0 || b.height > 0) ++drawn;
  });
  document.body.setAttribute('data-drawn', String(drawn));
  document.body.setAttribute('data-ready', '1');
})();
</script>
</body></html>
)";

// UTF-8 matches the charset the page head declares.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Only the heading is escaped; `picture` goes in as it is, so it must already be finished markup,
// from toSvg() or missing().
QByteArray side(const QString &heading, const QByteArray &picture)
{
    return "<div class=\"side\"><h3>" + escaped(heading) + "</h3><div class=\"view\">" + picture
        + "</div></div>\n";
}

// Holds no svg element, so the script's attach() leaves this view alone and data-pictures does not
// count it.
QByteArray missing(const QString &text)
{
    return "<div class=\"missing\">" + escaped(text) + "</div>";
}

} // namespace

// The input's extension stays in the name: "a.xml" gives "a.xml.preview.html", so inputs differing
// only by extension get separate pages.
QString CPreviewPage::pageFileName(const QString &inputPath)
{
    return QFileInfo(inputPath).fileName() + QStringLiteral(".preview.html");
}

// `page` counts from 0. The result is always markup to show, even on failure, and `error` must not
// be null because its text becomes the message.
QByteArray CPreviewPage::pictures(
    CRenderSource *source, int page, const QString &prefix, QString *error)
{
    // The two documents may differ in length: with 3 input pages and 2 output pages, the output
    // side of the third section lands here.
    if (page >= source->pageCount())
        return missing(QCoreApplication::translate("CPreviewPage", "This side has no such page."));
    // Local, so the scene is freed before the next picture is built.
    CRenderScene scene;
    if (!source->build(page, &scene, error))
        return missing(*error);
    return CRenderSvgWriter::toSvg(scene, prefix);
}

bool CPreviewPage::write(const QString &dir, const QString &inputPath, const QString &outputPath,
    const CRenderCatalogue &catalogue, const CConversionAudit *audit, QString *pagePath,
    QString *error)
{
    // Both documents are opened before anything is created on disk, so a failed open leaves no
    // folder or page behind.
    CRenderSource input;
    CRenderSource output;
    QString reason;
    if (!input.open(inputPath, catalogue, audit, &reason)) {
        *error = QStringLiteral("%1: %2").arg(inputPath, reason);
        return false;
    }
    if (!output.open(outputPath, catalogue, nullptr, &reason)) {
        *error = QStringLiteral("%1: %2").arg(outputPath, reason);
        return false;
    }
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        *error
            = QCoreApplication::translate("CPreviewPage", "%1: cannot create the folder").arg(dir);
        return false;
    }
    const QString path = QDir(dir).filePath(pageFileName(inputPath));
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an earlier page of
    // the same name survives a failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray head(pageHead);
    head.replace("%TITLE%", escaped(QFileInfo(inputPath).fileName()));
    head.replace("%INPUT%", escaped(inputPath));
    head.replace("%OUTPUT%", escaped(outputPath));
    file.write(head);
    // One page of each side at a time: a large scheme never has more than
    // one page's scene in memory.
    const int pages = qMax(input.pageCount(), output.pageCount());
    // Runs to the longer document's count, so surplus pages on either side are still shown.
    for (int page = 0; page < pages; ++page) {
        // Shown to the reader from 1, and also part of the prefixes "in1", "out1" and so on, which
        // keep the pictures distinct within the one HTML document.
        const QString number = QString::number(page + 1);
        // Not passed on to the caller: pictures() has already put the reason into the section.
        QString problem;
        QByteArray section = "<section class=\"page\" data-page=\"" + number.toUtf8() + "\"><h2>"
            + escaped(QCoreApplication::translate("CPreviewPage", "Page %1 of %2")
                          .arg(page + 1)
                          .arg(pages))
            + "</h2><div class=\"pair\">\n";
        section += side(QCoreApplication::translate("CPreviewPage", "Modus input"),
            pictures(&input, page, QStringLiteral("in") + number, &problem));
        section += side(QCoreApplication::translate("CPreviewPage", "Sivra output"),
            pictures(&output, page, QStringLiteral("out") + number, &problem));
        section += "</div></section>\n";
        file.write(section);
    }
    // The script must come after all sections, as it looks up the views as soon as it runs.
    file.write(pageTail);
    // The write() results above go unchecked because QSaveFile remembers a write error and then
    // makes commit() fail.
    if (!file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Set only once the file is in place, so a failed call leaves the caller's string untouched.
    if (pagePath)
        *pagePath = path;
    return true;
}

bool CPreviewPage::writeThumbnail(const QString &documentPath, const QString &thumbnailPath,
    int pixelWidth, const CRenderCatalogue &catalogue, const CConversionAudit *audit,
    QString *error)
{
    CRenderSource source;
    CRenderScene scene;
    QString reason;
    // build() runs only when open() succeeded, so `reason` comes from whichever step failed.
    if (!source.open(documentPath, catalogue, audit, &reason)
        || !source.build(0, &scene, &reason)) {
        *error = QStringLiteral("%1: %2").arg(documentPath, reason);
        return false;
    }
    // A width of zero or less is raised to 1 pixel.
    return CRenderSvgWriter::writeFile(
        scene, thumbnailPath, error, QStringLiteral("thumb"), qMax(1, pixelWidth));
}
