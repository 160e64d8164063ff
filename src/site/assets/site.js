// Search over the site's index (assets/search-index.js, a script file so that the site works
// opened from disk), the search page, and the copy buttons of source listings.
// Search over the site's index (assets/search-index.js and its shards under assets/search/,
// script files so that the site works opened from disk), the search page, the copy buttons of
// source listings, the navigation tree and the panel of what changed.
(function () {
  "use strict";
  var root = document.body.getAttribute("data-root") || "";
  var shards = {}, loading = {};
  window.vmkShard = function (n, data) { shards[n] = data; };
  // Runs `ready` once the script assets/<name> has run (at once when it has).
  function load(name, ready) {
    if (loading[name] === true) { ready(); return; }
    if (loading[name]) { loading[name].push(ready); return; }
    loading[name] = [ready];
    var s = document.createElement("script");
    s.src = root + "assets/" + name;
    function done() { var q = loading[name]; loading[name] = true; q.forEach(function (f) { f(); }); }
    s.onload = done; s.onerror = done;
    document.head.appendChild(s);
  }
  function fold(t) { return (t || "").toLowerCase(); }
  // The words of a text as the index files them: split at anything but a letter or digit and
  // where a lower-case letter meets an upper-case one.
  function wordsOf(text) {
    return (text || "").replace(/([a-z])([A-Z])/g, "$1 $2").toLowerCase()
      .split(/[^a-z0-9\u0080-\uffff]+/).filter(function (w) { return w; });
  }
  // The word of a query that picks the shards: its longest.
  function keyWord(q) {
    var words = wordsOf(q), best = "";
    words.forEach(function (w) { if (w.length > best.length) best = w; });
    return best;
  }
  // The shard files a query needs, at most `limit` of them (a one-letter word may want more).
  var kFileLimit = 4;
  function filesFor(q) {
    var w = keyWord(q), ix = window.vmkSearch, files = [], seen = {}, more = false;
    if (!w || !ix) return { files: files, more: false };
    Object.keys(ix.shards).forEach(function (key) {
      if (w.indexOf(key) === 0 || key.indexOf(w) === 0) {
        var n = ix.shards[key];
        if (seen[n]) return;
        if (files.length >= kFileLimit) { more = true; return; }
        seen[n] = true; files.push(n);
      }
    });
    return { files: files, more: more };
  }
  // Loads the index and the shards `q` needs, then calls ready(more).
  function prepare(q, ready) {
    load("search-index.js", function () {
      var need = filesFor(q), left = need.files.length;
      if (!left) { ready(need.more); return; }
      need.files.forEach(function (n) {
        load("search/" + n + ".js", function () { if (--left === 0) ready(need.more); });
      });
    });
  }
  // Edits between a and b (insert, delete, replace, swap of neighbours), or max + 1 when more.
  function distance(a, b, max) {
    if (Math.abs(a.length - b.length) > max) return max + 1;
    var prev2 = null, prev = [], cur, i, j;
    for (j = 0; j <= b.length; j++) prev[j] = j;
    for (i = 1; i <= a.length; i++) {
      cur = [i]; var low = i;
      for (j = 1; j <= b.length; j++) {
        var cost = a[i - 1] === b[j - 1] ? 0 : 1;
        var v = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost);
        if (prev2 && i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) v = Math.min(v, prev2[j - 2] + 1);
        cur[j] = v; if (v < low) low = v;
      }
      if (low > max) return max + 1;
      prev2 = prev; prev = cur;
    }
    return prev[b.length];
  }
  // A name within one or two edits of the query (one for short queries), whole or its start.
  function nearly(q, name) {
    if (q.length < 3) return false;
    var max = q.length >= 6 ? 2 : 1;
    if (distance(q, name, max) <= max) return true;
    for (var len = q.length - 1; len <= q.length + 1; len++)
      if (len > 0 && len < name.length && distance(q, name.slice(0, len), max) <= max) return true;
    return false;
  }

  // Entries matching the query, best first: whole name, start of name, inside the name, a name
  // one or two edits away, then descriptions (and source when given), each in index order.
  function find(query, withSource) {
    var q = fold(query).trim(), hits = [], seen = {}, order = 0;
    if (!q || !window.vmkSearch) return hits;
    function consider(kind, nameText, page, anchor, desc) {
      var name = fold(nameText), full = anchor ? name : fold(page[1]), rank = -1;
      if (name === q || full === q) rank = 0;
      else if (name.indexOf(q) === 0 || full.indexOf(q) === 0) rank = 1;
      else if (full.indexOf(q) > 0) rank = 2;
      else if (nearly(q, name)) rank = 3;
      else if (desc && fold(desc).indexOf(q) >= 0) rank = 4;
      if (rank < 0) return;
      var key = kind + "\u001f" + page[0] + "#" + (anchor || "") + "\u001f" + nameText;
      if (seen[key]) return;
      seen[key] = true;
      hits.push({ kind: kind, name: nameText, page: page, anchor: anchor, rank: rank, n: order++ });
    }
    filesFor(q).files.forEach(function (n) {
      var s = shards[n];
      if (s) s.items.forEach(function (it) { consider(it[0], it[1], s.pages[it[4]], it[2] || "", it[3] || ""); });
    });
    if (withSource && window.vmkSource) window.vmkSource.forEach(function (s) {
      if (s[4].indexOf(q) < 0) return;
      var key = s[3] + "\u001f" + s[0] + "#\u001f" + s[1];
      if (seen[key]) return;
      seen[key] = true;
      hits.push({ kind: s[3], name: s[1], page: [s[0], s[1], s[2]], anchor: "", rank: 5, n: order++, inSource: true });
    });
    hits.sort(function (a, b) { return a.rank - b.rank || a.n - b.n; });
    return hits;
  }
  function hrefOf(hit) { return root + hit.page[0] + (hit.anchor ? "#" + hit.anchor : ""); }
  function labelOf(hit) { return hit.anchor ? hit.name : hit.page[1]; }
  function contextOf(hit) { return hit.anchor ? hit.page[1] : hit.page[2]; }
  // `text` into `el` with the part the query matched in <mark> (text nodes only, never HTML).
  function marked(el, text, q, rank) {
    var f = fold(text), at = -1, len = 0;
    q = fold(q).trim();
    if (rank <= 2) { at = f.indexOf(q); len = q.length; }
    else if (rank === 3) {
      var dot = f.lastIndexOf(".", f.length - 2);  // the name after its schema
      at = dot + 1; len = Math.min(q.length, f.length - at);
    }
    if (at < 0 || !len) { el.appendChild(document.createTextNode(text)); return; }
    var m = document.createElement("mark");
    m.textContent = text.slice(at, at + len);
    el.appendChild(document.createTextNode(text.slice(0, at)));
    el.appendChild(m);
    el.appendChild(document.createTextNode(text.slice(at + len)));
  }
  // Groups hits by kind in the index's kind order.
  function grouped(hits, perKind) {
    var kinds = window.vmkSearch.kinds, groups = kinds.map(function () { return []; });
    hits.forEach(function (h) { if (groups[h.kind]) groups[h.kind].push(h); });
    return kinds.map(function (k, i) { return { kind: k, hits: groups[i], shown: groups[i].slice(0, perKind) }; })
      .filter(function (g) { return g.hits.length; });
  }
  function link(hit, q, cls) {
    var a = document.createElement("a");
    a.href = hrefOf(hit);
    if (cls) a.className = cls;
    marked(a, labelOf(hit), q, hit.rank);
    var c = contextOf(hit);
    if (c) { var s = document.createElement("span"); s.className = "ctx"; s.textContent = c; a.appendChild(s); }
    if (hit.rank === 3) { var t = document.createElement("span"); t.className = "near"; t.textContent = "similar"; a.appendChild(t); }
    if (hit.inSource) { var u = document.createElement("span"); u.className = "near"; u.textContent = "in source"; a.appendChild(u); }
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
          var a = link(hit, q); a.id = "vmk-opt-" + n++; a.setAttribute("role", "option");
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
    input.addEventListener("input", function () { var q = input.value; prepare(q, function () { if (input.value === q) show(); }); });
    input.addEventListener("keydown", function (e) {
      if (e.key === "ArrowDown") { e.preventDefault(); if (box.hidden) prepare(input.value, show); else mark(active + 1); }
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
    function run(more) {
      var q = input.value;
      out.textContent = "";
      if (!q.trim()) { status.textContent = "Type a name, a column or words of a description."; return; }
      var hits = find(q, withSource.checked), groups = grouped(hits, 200);
      status.textContent = hits.length + (hits.length === 1 ? " result" : " results") + " for \u201c" + q + "\u201d" +
        (more ? " (type more of the name for the rest)" : "");
      if (!hits.length && !withSource.checked) {
        var offer = document.createElement("p"), b = document.createElement("button");
        offer.className = "offer";
        b.type = "button"; b.textContent = "Search the source text too";
        b.addEventListener("click", function () { withSource.checked = true; runWithSource(); });
        offer.appendChild(document.createTextNode("No name or description matches. "));
        offer.appendChild(b);
        out.appendChild(offer);
      }
      groups.forEach(function (g) {
        var sec = document.createElement("section"), h = document.createElement("h2"), ol = document.createElement("ol");
        sec.setAttribute("data-kind", g.kind);
        h.textContent = g.kind + " (" + g.hits.length + ")";
        g.shown.forEach(function (hit) { var li = document.createElement("li"); li.appendChild(link(hit, q)); ol.appendChild(li); });
        sec.appendChild(h); sec.appendChild(ol); out.appendChild(sec);
        if (g.hits.length > g.shown.length) {
          var more = document.createElement("p"); more.className = "note";
          more.textContent = (g.hits.length - g.shown.length) + " more; narrow the search to see them.";
          sec.appendChild(more);
        }
      });
    }
    function runWithSource() {
      var q = input.value;
      prepare(q, function (more) {
        if (withSource.checked) load("search-source.js", function () { run(more); });
        else run(more);
      });
    }
    input.value = queryFromAddress();
    runWithSource();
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

  // Filter boxes: hide the rows of the table named by data-filter that do not hold the text.
  function wireFilter(input) {
    var table = document.getElementById(input.getAttribute("data-filter"));
    if (!table || !table.tBodies.length) return;
    input.addEventListener("input", function () {
      var q = input.value.toLowerCase(), rows = table.tBodies[0].rows;
      for (var i = 0; i < rows.length; i++)
        rows[i].style.display = rows[i].textContent.toLowerCase().indexOf(q) < 0 ? "none" : "";
    });
  }

  document.querySelectorAll("form.search").forEach(wireBox);
  var page = document.querySelector("form.search-page");
  if (page) searchPage(page);
  document.querySelectorAll("button.copy").forEach(wireCopy);
  document.querySelectorAll("input[data-filter]").forEach(wireFilter);


  // The navigation tree (assets/nav-tree.js): servers > databases > schemas > kinds > objects.
  // Branches are built when opened; which are open, the filter and the scroll position are kept
  // for the tab (sessionStorage) so the tree keeps its place from page to page.
  function navTree(nav) {
    var list = nav.querySelector(".tree-root"), filter = nav.querySelector(".tree-filter");
    var toggle = document.querySelector(".tree-toggle");
    var here = document.body.getAttribute("data-page") || "";
    var store = {};
    try { store = JSON.parse(sessionStorage.getItem("vmk-tree") || "{}") || {}; } catch (e) { store = {}; }
    var open = {};
    (store.open || []).forEach(function (k) { open[k] = true; });
    function save() {
      try {
        sessionStorage.setItem("vmk-tree", JSON.stringify({ open: Object.keys(open), filter: filter.value, scroll: nav.scrollTop }));
      } catch (e) { /* storage refused: the tree simply starts afresh on the next page */ }
    }
    // The labels from the top to the current page, when it is in the tree.
    function pathTo(nodes, trail) {
      for (var i = 0; i < nodes.length; i++) {
        var n = nodes[i], t = trail.concat([n[0]]);
        if (n[1] === here) return t;
        if (n[2]) { var found = pathTo(n[2], t); if (found) return found; }
      }
      return null;
    }
    function anchor(n) {
      var a = document.createElement("a");
      a.href = root + n[1]; a.textContent = n[0];
      if (n[1] === here) { a.setAttribute("aria-current", "page"); a.className = "here"; }
      return a;
    }
    // One level of nodes into `ul`; `key` names the branch for the kept state.
    function fill(ul, nodes, key, forceOpen) {
      nodes.forEach(function (n) {
        var li = document.createElement("li");
        if (!n[2]) { li.appendChild(anchor(n)); ul.appendChild(li); return; }
        var k = key + "\u001f" + n[0], d = document.createElement("details"), s = document.createElement("summary");
        s.appendChild(anchor(n));
        var count = document.createElement("span"); count.className = "count"; count.textContent = n[2].length;
        s.appendChild(count);
        d.appendChild(s);
        var inner = document.createElement("ul"), built = false;
        d.appendChild(inner);
        function build() { if (!built) { built = true; fill(inner, n[2], k, forceOpen); } }
        d.addEventListener("toggle", function () {
          if (d.open) { build(); if (!forceOpen) open[k] = true; }
          else if (!forceOpen) delete open[k];
          if (!forceOpen) save();
        });
        if (forceOpen || open[k]) { build(); d.open = true; }
        li.appendChild(d); ul.appendChild(li);
      });
    }
    // The branches holding objects whose name contains the filter (at most 400 objects).
    function filtered(nodes, q, left) {
      var out = [];
      for (var i = 0; i < nodes.length && left.n > 0; i++) {
        var n = nodes[i];
        if (!n[2]) {
          if (n[0].toLowerCase().indexOf(q) >= 0) { out.push(n); left.n--; }
        } else {
          var inner = filtered(n[2], q, left);
          if (inner.length) out.push([n[0], n[1], inner]);
        }
      }
      return out;
    }
    function render() {
      var q = filter.value.trim().toLowerCase();
      list.textContent = "";
      var data = window.vmkTree || [];
      if (q) {
        var left = { n: 400 }, hits = filtered(data, q, left);
        if (!hits.length) {
          var none = document.createElement("li"); none.className = "note"; none.textContent = "No object matches.";
          list.appendChild(none);
        } else fill(list, hits, "", true);
        if (left.n <= 0) {
          var more = document.createElement("li"); more.className = "note"; more.textContent = "More match; type more of the name.";
          list.appendChild(more);
        }
      } else fill(list, data, "", false);
    }
    function start() {
      var path = pathTo(window.vmkTree || [], []);
      if (path) { var k = ""; path.slice(0, -1).forEach(function (label) { k += "\u001f" + label; open[k] = true; }); }
      filter.value = store.filter || "";
      render();
      if (store.scroll) nav.scrollTop = store.scroll;
      else { var cur = nav.querySelector("a.here"); if (cur && cur.scrollIntoView) cur.scrollIntoView({ block: "center" }); }
      nav.classList.add("ready");
    }
    var timer = null;
    filter.addEventListener("input", function () {
      clearTimeout(timer);
      timer = setTimeout(function () { render(); save(); }, 120);
    });
    nav.addEventListener("scroll", function () { clearTimeout(nav.saving); nav.saving = setTimeout(save, 200); });
    window.addEventListener("pagehide", save);
    if (toggle) toggle.addEventListener("click", function () {
      var shown = document.body.classList.toggle("tree-open");
      toggle.setAttribute("aria-expanded", shown ? "true" : "false");
      if (shown) filter.focus();
    });
    var s = document.createElement("script");
    s.src = root + "assets/nav-tree.js";
    s.onload = start;
    document.head.appendChild(s);
  }
  var treeNav = document.getElementById("vmk-tree");
  if (treeNav) navTree(treeNav);


  // Diagrams: zoom (buttons, Ctrl + wheel or a pinch, + and - keys), pan (drag, scroll,
  // arrow keys), fit and 100 %, and the whole diagram as an SVG file. The diagram is drawn at
  // its size times the zoom inside a scrolling frame, so the browser's own scrolling pans it.
  var diagrams = 0;
  function zoomable(figure) {
    var svg = figure.querySelector("svg");
    if (!svg || !svg.viewBox || !svg.viewBox.baseVal) return;
    var vb = svg.viewBox.baseVal, natural = vb.width * 4 / 3, naturalH = vb.height * 4 / 3;
    var n = ++diagrams, zoom = 1;
    var view = document.createElement("div");
    view.className = "zoom-view"; view.tabIndex = 0;
    view.setAttribute("role", "group"); view.setAttribute("aria-label", "Diagram; + and - zoom, arrows move");
    var bar = document.createElement("div");
    bar.className = "zoom-bar";
    function button(text, title, act) {
      var b = document.createElement("button");
      b.type = "button"; b.textContent = text; b.title = title;
      b.addEventListener("click", act); bar.appendChild(b); return b;
    }
    var level = document.createElement("span");
    level.className = "zoom-level";
    // Zooms to `z`, keeping the point (px, py) of the frame where it is.
    function set(z, px, py) {
      z = Math.max(0.1, Math.min(4, z));
      if (px === undefined) { px = view.clientWidth / 2; py = view.clientHeight / 2; }
      var ux = (view.scrollLeft + px) / zoom, uy = (view.scrollTop + py) / zoom;
      zoom = z;
      svg.style.width = natural * z + "px"; svg.style.height = naturalH * z + "px";
      view.scrollLeft = ux * z - px; view.scrollTop = uy * z - py;
      level.textContent = Math.round(z * 100) + "%";
      figure.setAttribute("data-zoom", z.toFixed(3));
    }
    function fit() { return Math.min(1, view.clientWidth / natural, Math.max(view.clientHeight, 200) / naturalH); }
    button("\u2212", "Zoom out", function () { set(zoom / 1.25); });
    button("+", "Zoom in", function () { set(zoom * 1.25); });
    button("Fit", "The whole diagram", function () { set(fit()); });
    button("100%", "Actual size", function () { set(1); });
    bar.appendChild(level);
    var save = document.createElement("a");
    save.textContent = "SVG"; save.title = "The whole diagram as an SVG file";
    save.download = "diagram-" + n + ".svg"; save.href = "#";
    save.addEventListener("click", function () {
      var copy = svg.cloneNode(true);
      copy.removeAttribute("style");
      copy.setAttribute("xmlns", "http://www.w3.org/2000/svg");
      var text = new XMLSerializer().serializeToString(copy);
      save.href = URL.createObjectURL(new Blob([text], { type: "image/svg+xml" }));
    });
    bar.appendChild(save);
    svg.parentNode.insertBefore(bar, svg);
    svg.parentNode.insertBefore(view, svg);
    view.appendChild(svg);
    svg.removeAttribute("width"); svg.removeAttribute("height");
    // A diagram that fits at 60 % or more is shown whole; a larger one at 60 %, to be moved.
    var first = fit();
    set(first >= 0.6 ? first : 0.6, 0, 0);
    view.addEventListener("wheel", function (e) {
      if (!e.ctrlKey && !e.metaKey) return;  // the wheel alone scrolls the page
      e.preventDefault();
      var r = view.getBoundingClientRect();
      set(zoom * Math.pow(1.0015, -e.deltaY), e.clientX - r.left, e.clientY - r.top);
    }, { passive: false });
    view.addEventListener("keydown", function (e) {
      if (e.key === "+" || e.key === "=") { e.preventDefault(); set(zoom * 1.25); }
      else if (e.key === "-") { e.preventDefault(); set(zoom / 1.25); }
      else if (e.key === "0") { e.preventDefault(); set(fit()); }
    });
    // Dragging with the mouse pans; two fingers pinch.
    var pointers = {}, pinch = null, drag = null;
    view.addEventListener("pointerdown", function (e) {
      pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
      var ids = Object.keys(pointers);
      if (ids.length === 2) {
        var a = pointers[ids[0]], b = pointers[ids[1]];
        pinch = { d: Math.hypot(a.x - b.x, a.y - b.y), z: zoom };
      } else if (e.pointerType === "mouse" && !e.target.closest("a")) {
        drag = { x: e.clientX, y: e.clientY, l: view.scrollLeft, t: view.scrollTop };
        view.setPointerCapture(e.pointerId); view.classList.add("dragging");
      }
    });
    view.addEventListener("pointermove", function (e) {
      if (pointers[e.pointerId]) pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
      var ids = Object.keys(pointers);
      if (pinch && ids.length === 2) {
        var a = pointers[ids[0]], b = pointers[ids[1]], r = view.getBoundingClientRect();
        set(pinch.z * Math.hypot(a.x - b.x, a.y - b.y) / pinch.d, (a.x + b.x) / 2 - r.left, (a.y + b.y) / 2 - r.top);
      } else if (drag) {
        view.scrollLeft = drag.l - (e.clientX - drag.x); view.scrollTop = drag.t - (e.clientY - drag.y);
      }
    });
    function up(e) {
      delete pointers[e.pointerId];
      if (Object.keys(pointers).length < 2) pinch = null;
      drag = null; view.classList.remove("dragging");
    }
    view.addEventListener("pointerup", up);
    view.addEventListener("pointercancel", up);
  }
  document.querySelectorAll("figure.diagram").forEach(zoomable);

  // A changed object's panel of what changed opens when its badge is followed.
  function openChanges() {
    var panel = document.getElementById("what-changed");
    if (panel && window.location.hash === "#what-changed") panel.open = true;
  }
  window.addEventListener("hashchange", openChanges);
  document.addEventListener("click", function (e) {
    var a = e.target.closest && e.target.closest("a[href='#what-changed']");
    var panel = document.getElementById("what-changed");
    if (a && panel) panel.open = true;
  });
  openChanges();
})();
