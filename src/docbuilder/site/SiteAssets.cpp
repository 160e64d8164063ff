/*
 * Holds the site's two fixed assets as raw string literals, each returned as a string_view over
 * the literal's static storage, so the view stays valid for the whole run. The stylesheet and the
 * script share class names. The script toggles "active" on suggestion links, fills ".suggest",
 * ".results" and ".status", and reads "button.copy" with its hidden "textarea.copytext", and the
 * stylesheet lays all of these out. The script also needs markup it does not build: a data-root
 * attribute on body, and the scripts assets/search-index.js and assets/search-source.js, which set
 * the globals vmkSearch and vmkSource.
 */
#include "docbuilder/site/SiteAssets.h"

namespace vellumark::site {

std::string_view StyleSheet() {
    // The CSS delimiter ends the literal only at the closing )CSS" sequence, so quotes and
    // backslashes in the stylesheet need no escaping; the script's JS delimiter works the same
    // way.
    return R"CSS(:root {
  color-scheme: light dark;
  --bg: #ffffff; --fg: #1d2330; --muted: #5b6475; --line: #d8dce4; --head: #eef1f6;
  --link: #1f57c3; --accent: #3451a3; --code-bg: #f6f7f9; --kw: #0033cc; --cm: #2d7d2d;
  --mark: #fff2a8; --active: #dfe7fb;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #15181e; --fg: #dde2ea; --muted: #9aa3b2; --line: #343b47; --head: #1f242d;
    --link: #8cb4ff; --accent: #9db6f5; --code-bg: #1c2027; --kw: #7fb0ff; --cm: #7fc97f;
    --mark: #5b4d12; --active: #2a3550;
  }
}
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0; background: var(--bg); color: var(--fg);
  font: 15px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; }
a { color: var(--link); text-decoration: none; }
a:hover, a:focus { text-decoration: underline; }
header.top { display: flex; flex-wrap: wrap; gap: .5rem 1rem; align-items: center;
  padding: .6rem 1rem; border-bottom: 1px solid var(--line); background: var(--head); }
header.top .home { font-weight: 600; color: var(--fg); }
form.search { position: relative; flex: 1 1 16rem; max-width: 34rem; margin-left: auto; }
form.search input { width: 100%; padding: .4rem .6rem; font: inherit; color: var(--fg);
  background: var(--bg); border: 1px solid var(--line); border-radius: 4px; }
.suggest { position: absolute; z-index: 10; left: 0; right: 0; top: 100%; margin-top: 2px;
  max-height: 70vh; overflow-y: auto; background: var(--bg); border: 1px solid var(--line);
  border-radius: 4px; box-shadow: 0 4px 16px rgba(0,0,0,.18); }
.suggest .group, .results h2 { font-size: .78rem; text-transform: uppercase; letter-spacing: .04em;
  color: var(--muted); }
.suggest .group { padding: .35rem .6rem 0; }
.suggest a { display: block; padding: .25rem .6rem; color: var(--fg); }
.suggest a.active, .suggest a:focus { background: var(--active); text-decoration: none; }
.suggest .ctx, .results .ctx { color: var(--muted); font-size: .85em; margin-left: .4rem; }
nav.crumbs { padding: .4rem 1rem; font-size: .9rem; border-bottom: 1px solid var(--line); }
nav.crumbs ol { list-style: none; margin: 0; padding: 0; display: flex; flex-wrap: wrap; }
nav.crumbs li + li::before { content: "\203A"; margin: 0 .45rem; color: var(--muted); }
main { padding: 1rem; max-width: 80rem; margin: 0 auto; }
h1 { font-size: 1.55rem; margin: .2rem 0 .6rem; overflow-wrap: anywhere; }
h1 .kind { font-size: .8rem; font-weight: 500; color: var(--muted); display: block;
  text-transform: uppercase; letter-spacing: .05em; }
h2 { font-size: 1.2rem; margin: 1.6rem 0 .5rem; border-bottom: 1px solid var(--line); }
h3 { font-size: 1.02rem; margin: 1.1rem 0 .4rem; }
p.desc { white-space: pre-wrap; }
.note { color: var(--muted); font-style: italic; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; margin: .3rem 0 1rem; font-size: .93rem; }
th, td { text-align: left; vertical-align: top; padding: .3rem .55rem;
  border-bottom: 1px solid var(--line); overflow-wrap: break-word; }
th { background: var(--head); font-weight: 600; white-space: nowrap; }
td .badge { white-space: nowrap; }
td.desc { white-space: pre-wrap; min-width: 10rem; }
tr:target, li:target { background: var(--mark); }
ul.objects { columns: 18rem; column-gap: 2rem; padding-left: 1.1rem; }
ul.objects li { break-inside: avoid; overflow-wrap: anywhere; }
dl.props { display: grid; grid-template-columns: max-content 1fr; gap: .2rem 1rem; }
dl.props dt { color: var(--muted); }
dl.props dd { margin: 0; overflow-wrap: anywhere; }
.badge { display: inline-block; font-size: .75rem; padding: 0 .35rem; border-radius: 3px;
  border: 1px solid var(--line); color: var(--muted); margin-right: .25rem; }
.source { position: relative; background: var(--code-bg); border: 1px solid var(--line);
  border-radius: 4px; padding: .6rem .8rem; overflow-x: auto;
  font: 13px/1.45 ui-monospace, "SFMono-Regular", Menlo, Consolas, "Liberation Mono", monospace; }
.source .kw { color: var(--kw); }
.source .cm { color: var(--cm); }
pre.command { white-space: pre-wrap; background: var(--code-bg); padding: .5rem .7rem;
  border: 1px solid var(--line); border-radius: 4px; overflow-x: auto; }
button.copy { font: inherit; font-size: .85rem; padding: .15rem .6rem; margin: 0 0 .35rem;
  cursor: pointer; color: var(--fg); background: var(--head); border: 1px solid var(--line);
  border-radius: 4px; }
textarea.copytext { display: none; }
figure.diagram { margin: .5rem 0 1rem; padding: .5rem; background: #ffffff;
  border: 1px solid var(--line); border-radius: 4px; overflow-x: auto; }
figure.diagram svg { max-width: 100%; height: auto; }
figure.diagram figcaption { color: #444; font-size: .85rem; }
.results section { margin-bottom: 1rem; }
.results ol { margin: .2rem 0; padding-left: 1.4rem; }
footer { padding: 1rem; color: var(--muted); font-size: .85rem; border-top: 1px solid var(--line);
  max-width: 80rem; margin: 2rem auto 0; }
@media (max-width: 40rem) {
  body { font-size: 14px; }
  main { padding: .7rem; }
  th, td { padding: .25rem .35rem; }
  dl.props { grid-template-columns: 1fr; }
  dl.props dd { margin-bottom: .3rem; }
  figure.diagram svg { max-width: none; }
}
@media print {
  header.top form.search, button.copy, .suggest { display: none !important; }
  body { background: #fff; color: #000; font-size: 11pt; }
  a { color: #000; }
  .source { border: 0; padding: 0; overflow: visible; white-space: pre-wrap; }
  .scroll, figure.diagram { overflow: visible; }
  h2 { break-after: avoid; }
  tr { break-inside: avoid; }
}
)CSS";
}

// The script runs once per page and wires every header search form, the search-page form if there
// is one, and every copy button. load() adds an index script to the head only once. A second
// caller while it loads is queued, and once the script's global is set, callers run at once.
// find() lowercases and trims the query, then ranks each item: 0 for an exact name or page title,
// 1 when the name starts with the query, 2 when it appears later, 3 for a description match, 4 for
// a page item whose page matched source text. Ties keep index order, so for "ord", "Orders" ranks
// 1 and "CustomerOrders" ranks 2.
std::string_view SiteScript() {
    // Index items are arrays read by position: kind index, name, page index, anchor (empty for a
    // page itself) and description. Pages are [path, title, context]. grouped() buckets hits by
    // kind in the index's kind order, drops empty kinds and keeps the first perKind of each: 5 in
    // the suggestion box, and 200 on the search page, which reports the rest as "N more". The box
    // always ends with a search.html#q= link, and Enter with nothing chosen submits to that page.
    // Blur waits 150 ms before closing so a click on a suggestion still lands. The search page
    // reads #q= or ?q= and reads + as a space.
    return R"JS(// Search over the site's index (assets/search-index.js, a script file so that the site works
// opened from disk), the search page, and the copy buttons of source listings.
(function () {
  "use strict";
  var root = document.body.getAttribute("data-root") || "";
  var loading = {};
  function load(name, ready) {
    var global = name === "search-index.js" ? "vmkSearch" : "vmkSource";
    if (window[global]) { ready(); return; }
    if (loading[name]) { loading[name].push(ready); return; }
    loading[name] = [ready];
    var s = document.createElement("script");
    s.src = root + "assets/" + name;
    s.onload = function () { var q = loading[name]; loading[name] = null; q.forEach(function (f) { f(); }); };
    document.head.appendChild(s);
  }
  function fold(t) { return (t || "").toLowerCase(); }

  // Items matching the query, best first: whole name, start of name, inside the name, then
  // descriptions (and source when given), each group in index order.
  function find(query, withSource) {
    var ix = window.vmkSearch, q = fold(query).trim(), hits = [];
    if (!ix || !q) return hits;
    var src = withSource && window.vmkSource ? window.vmkSource : null, inSource = {};
    if (src) src.forEach(function (s) { if (s[1].indexOf(q) >= 0) inSource[s[0]] = true; });
    ix.items.forEach(function (it, n) {
      var name = fold(it[1]), full = it[3] ? name : fold(ix.pages[it[2]][1]), rank = -1;
      if (name === q || full === q) rank = 0;
      else if (name.indexOf(q) === 0 || full.indexOf(q) === 0) rank = 1;
      else if (full.indexOf(q) > 0) rank = 2;
      else if (it[4] && fold(it[4]).indexOf(q) >= 0) rank = 3;
      else if (!it[3] && inSource[it[2]]) rank = 4;
      if (rank >= 0) hits.push({ item: it, rank: rank, n: n });
    });
    hits.sort(function (a, b) { return a.rank - b.rank || a.n - b.n; });
    return hits;
  }
  function hrefOf(it) {
    var page = window.vmkSearch.pages[it[2]];
    return root + page[0] + (it[3] ? "#" + it[3] : "");
  }
  function contextOf(it) {
    var page = window.vmkSearch.pages[it[2]];
    return it[3] ? page[1] : page[2];
  }
  // Groups hits by kind in the index's kind order.
  function grouped(hits, perKind) {
    var kinds = window.vmkSearch.kinds, groups = kinds.map(function () { return []; });
    hits.forEach(function (h) { groups[h.item[0]].push(h); });
    return kinds.map(function (k, i) { return { kind: k, hits: groups[i], shown: groups[i].slice(0, perKind) }; })
      .filter(function (g) { return g.hits.length; });
  }
  function link(it, cls) {
    var a = document.createElement("a");
    a.href = hrefOf(it);
    if (cls) a.className = cls;
    a.appendChild(document.createTextNode(it[3] ? it[1] : window.vmkSearch.pages[it[2]][1]));
    var c = contextOf(it);
    if (c) { var s = document.createElement("span"); s.className = "ctx"; s.textContent = c; a.appendChild(s); }
    return a;
  }

  // The box in the header of every page: suggestions while typing, arrows to move, Enter to open
  // (or to go to the search page), Escape to close.
  function wireBox(form) {
    var input = form.querySelector("input[type=search]"), box = form.querySelector(".suggest");
    var active = -1;
    function options() { return box.querySelectorAll("a"); }
    function mark(n) {
      var o = options();
      if (active >= 0 && o[active]) { o[active].classList.remove("active"); o[active].removeAttribute("aria-selected"); }
      active = o.length ? (n + o.length) % o.length : -1;
      if (active >= 0) {
        o[active].classList.add("active"); o[active].setAttribute("aria-selected", "true");
        input.setAttribute("aria-activedescendant", o[active].id);
        o[active].scrollIntoView({ block: "nearest" });
      }
    }
    function close() { box.hidden = true; input.setAttribute("aria-expanded", "false"); active = -1; }
    function show() {
      var q = input.value;
      box.textContent = ""; active = -1;
      if (!q.trim()) { close(); return; }
      var n = 0;
      grouped(find(q, false), 5).forEach(function (g) {
        var h = document.createElement("div"); h.className = "group"; h.textContent = g.kind;
        box.appendChild(h);
        g.shown.forEach(function (hit) {
          var a = link(hit.item); a.id = "vmk-opt-" + n++; a.setAttribute("role", "option");
          a.tabIndex = -1; box.appendChild(a);
        });
      });
      var all = document.createElement("a");
      all.href = root + "search.html#q=" + encodeURIComponent(q);
      all.id = "vmk-opt-" + n; all.setAttribute("role", "option"); all.tabIndex = -1;
      all.textContent = n ? "All results for \u201c" + q + "\u201d" : "No match in names; search everything for \u201c" + q + "\u201d";
      box.appendChild(all);
      box.hidden = false; input.setAttribute("aria-expanded", "true");
    }
    input.addEventListener("focus", function () { load("search-index.js", function () {}); });
    input.addEventListener("input", function () { load("search-index.js", show); });
    input.addEventListener("keydown", function (e) {
      if (e.key === "ArrowDown") { e.preventDefault(); if (box.hidden) load("search-index.js", show); else mark(active + 1); }
      else if (e.key === "ArrowUp") { e.preventDefault(); mark(active - 1); }
      else if (e.key === "Escape") { close(); }
      else if (e.key === "Enter" && active >= 0) { e.preventDefault(); window.location.href = options()[active].href; }
    });
    input.addEventListener("blur", function () { setTimeout(function () { if (!box.contains(document.activeElement)) close(); }, 150); });
    form.addEventListener("submit", function (e) {
      e.preventDefault();
      window.location.href = root + "search.html#q=" + encodeURIComponent(input.value);
    });
  }

  // The search page: the query comes from the address (#q=... or ?q=...).
  function searchPage(page) {
    var input = page.querySelector("input[name=q]"), withSource = page.querySelector("input[name=source]");
    var out = document.querySelector(".results"), status = document.querySelector(".status");
    function queryFromAddress() {
      var m = /[#&?]q=([^&]*)/.exec(window.location.hash) || /[?&]q=([^&#]*)/.exec(window.location.search);
      return m ? decodeURIComponent(m[1].replace(/\+/g, " ")) : "";
    }
    function run() {
      var q = input.value;
      out.textContent = "";
      if (!q.trim()) { status.textContent = "Type a name, a column or words of a description."; return; }
      var hits = find(q, withSource.checked), groups = grouped(hits, 200);
      status.textContent = hits.length + (hits.length === 1 ? " result" : " results") + " for \u201c" + q + "\u201d";
      groups.forEach(function (g) {
        var sec = document.createElement("section"), h = document.createElement("h2"), ol = document.createElement("ol");
        sec.setAttribute("data-kind", g.kind);
        h.textContent = g.kind + " (" + g.hits.length + ")";
        g.shown.forEach(function (hit) { var li = document.createElement("li"); li.appendChild(link(hit.item)); ol.appendChild(li); });
        sec.appendChild(h); sec.appendChild(ol); out.appendChild(sec);
        if (g.hits.length > g.shown.length) {
          var more = document.createElement("p"); more.className = "note";
          more.textContent = (g.hits.length - g.shown.length) + " more; narrow the search to see them.";
          sec.appendChild(more);
        }
      });
    }
    function runWithSource() { if (withSource.checked) load("search-source.js", run); else run(); }
    input.value = queryFromAddress();
    load("search-index.js", runWithSource);
    page.addEventListener("submit", function (e) {
      e.preventDefault();
      history.replaceState(null, "", "#q=" + encodeURIComponent(input.value));
      runWithSource();
    });
    withSource.addEventListener("change", runWithSource);
    window.addEventListener("hashchange", function () { input.value = queryFromAddress(); runWithSource(); });
  }

  // Copy buttons: the exact source text kept beside the coloured listing.
  function wireCopy(button) {
    button.addEventListener("click", function () {
      var text = document.getElementById(button.getAttribute("data-copy")).value;
      function done() { button.textContent = "Copied"; setTimeout(function () { button.textContent = "Copy"; }, 1500); }
      if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(text).then(done, fallback);
      } else fallback();
      function fallback() {
        var t = document.createElement("textarea"); t.value = text; document.body.appendChild(t);
        t.select(); try { document.execCommand("copy"); done(); } catch (e) {} document.body.removeChild(t);
      }
    });
  }

  document.querySelectorAll("form.search").forEach(wireBox);
  var page = document.querySelector("form.search-page");
  if (page) searchPage(page);
  document.querySelectorAll("button.copy").forEach(wireCopy);
})();
)JS";
}

}  // namespace vellumark::site
