// Measures the loaded case for the geometry recorder: every element's border
// box, edges and content box, the line fragments of inline boxes and texts,
// and what lies under the given points. The recorder calls this function
// with the points, [[x, y], ...], and awaits its result.
async (points) => {
  // The case must really use the box font: force the load, then refuse to
  // measure with a fallback font.
  const noFont = new Error('the box font QzBox did not load: check the @font-face url');
  try {
    await document.fonts.load('16px QzBox');
    await document.fonts.ready;
  } catch (e) {
    throw noFont;
  }
  const box = [...document.fonts].filter((f) => f.family.replace(/["']/g, '') === 'QzBox');
  if (!box.length || box.some((f) => f.status !== 'loaded')) throw noFont;
  // Two frames, so that the layout after the font arrived is the one read.
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

  const num = (v) => Math.round(v * 10000) / 10000;
  const rect = (r) => ({ x: num(r.x), y: num(r.y), width: num(r.width), height: num(r.height) });
  const px = (v) => num(parseFloat(v) || 0);
  const edges = (cs, prefix, suffix) => ({
    top: px(cs[prefix + 'Top' + suffix]),
    right: px(cs[prefix + 'Right' + suffix]),
    bottom: px(cs[prefix + 'Bottom' + suffix]),
    left: px(cs[prefix + 'Left' + suffix]),
  });
  const transformed = (e) => {
    for (; e; e = e.parentElement)
      if (getComputedStyle(e).transform !== 'none') return true;
    return false;
  };

  const all = [...document.getElementsByTagName('*')];
  const index = new Map(all.map((e, i) => [e, i]));

  const elements = all.map((e, i) => {
    const cs = getComputedStyle(e);
    const r = e.getBoundingClientRect();
    const rec = {
      index: i,
      tag: e.localName,
      id: e.id,
      parent: e.parentElement ? index.get(e.parentElement) : -1,
      display: cs.display,
      ...rect(r),
    };
    if (cs.display === 'none' || cs.display === 'contents') return rec;
    rec.margin = edges(cs, 'margin', '');
    rec.border = edges(cs, 'border', 'Width');
    rec.padding = edges(cs, 'padding', '');
    // An inline box's height is its font's, not its padding's; a
    // transformed box's rectangle is the transformed outline.
    if (cs.display !== 'inline' && !transformed(e)) {
      const b = rec.border, p = rec.padding;
      rec.content = rect({
        x: r.x + b.left + p.left,
        y: r.y + b.top + p.top,
        width: r.width - b.left - b.right - p.left - p.right,
        height: r.height - b.top - b.bottom - p.top - p.bottom,
      });
    }
    const fragments = e.getClientRects();
    if (fragments.length > 1) rec.fragments = [...fragments].map(rect);
    if (e !== document.documentElement && e !== document.body &&
        (e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight) && cs.overflow !== 'visible')
      rec.scroll = { width: e.scrollWidth, height: e.scrollHeight };
    return rec;
  });

  // Text runs: one fragment a line, so line breaks show.
  const texts = [];
  const walker = document.createTreeWalker(document.body || document.documentElement, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (!t.data.trim()) continue;
    const range = document.createRange();
    range.selectNodeContents(t);
    const fragments = [...range.getClientRects()].filter((r) => r.width > 0 || r.height > 0);
    if (fragments.length)
      texts.push({ parent: index.get(t.parentElement), text: t.data, fragments: fragments.map(rect) });
  }

  const hits = points.map(([x, y]) => ({
    x, y, elements: document.elementsFromPoint(x, y).map((e) => index.get(e)),
  }));

  const root = document.documentElement;
  return {
    viewport: { width: innerWidth, height: innerHeight, clientWidth: root.clientWidth },
    document: { width: root.scrollWidth, height: root.scrollHeight },
    elements, texts, hits,
  };
}
