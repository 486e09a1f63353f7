// The floor that the client's first screen is measured against: the same wasm fetched and compiled
// (nothing of the game run), then as many elements drawn as the game's first screen has (?n=COUNT),
// and the same mark set. Whatever the client takes beyond this is its own start-up.
(async function () {
  const n = Number(new URLSearchParams(location.search).get('n')) || 0;
  await WebAssembly.compileStreaming(fetch('velquor.wasm', { credentials: 'same-origin' }));
  const app = document.getElementById('app');
  const frag = document.createDocumentFragment();
  for (let i = 0; i < n; i++) {
    const el = document.createElement('div');
    el.dataset.name = 'Floor' + i;
    el.textContent = 'Floor ' + i;
    frag.appendChild(el);
  }
  app.appendChild(frag);
  performance.mark('velquor-first-screen');
  document.body.classList.add('is-ready');
})();
