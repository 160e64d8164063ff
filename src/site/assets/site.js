// Search over the site's index (assets/search-index.js, a script file so that the site works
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
