// The page as an installed app: asks the browser to keep the saved game through storage pressure, and
// when a new version has been deployed and is waiting, says so on the start menu, where reloading
// costs the player nothing, and reloads into it on request.
'use strict';
(function () {
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persisted().then(function (kept) { return kept || navigator.storage.persist(); })
      .catch(function () { /* the browser decides; the game plays either way */ });
  }
  if (!('serviceWorker' in navigator)) return;

  var notice = document.getElementById('update');
  var waiting = null;
  var reloading = false;
  var lastCheck = 0;

  function startMenuInFront() {
    var menu = document.querySelector('#app [data-name="StartMenu"]');
    if (!menu || menu.hidden || menu.closest('[hidden]')) return false;
    // Nothing over it: no popup, no page laid over the screen.
    var layers = document.querySelectorAll('#app .c-layer:not([hidden]), #app .v-overlay:not([hidden]), #app .v-panel:not([hidden])');
    for (var i = 0; i < layers.length; i++) if (!layers[i].closest('[hidden]')) return false;
    return true;
  }

  var queued = false;
  function refresh() {
    queued = false;
    var front = startMenuInFront();
    var show = !!waiting && front;
    if (notice.hidden === show) notice.hidden = !show;
    document.body.classList.toggle('has-update', show);
    // A page left open for days still hears of new versions: look again whenever the menu comes back.
    if (front && !waiting && registration && Date.now() - lastCheck > 60000) {
      lastCheck = Date.now();
      registration.update().catch(function () { /* offline: next time */ });
    }
  }
  function later() {
    if (!queued) { queued = true; requestAnimationFrame(refresh); }
  }

  var registration = null;
  function watch(worker) {
    worker.addEventListener('statechange', function () {
      if (worker.state === 'installed' && navigator.serviceWorker.controller) { waiting = worker; later(); }
    });
  }
  navigator.serviceWorker.ready.then(function (reg) {
    registration = reg;
    if (reg.waiting && navigator.serviceWorker.controller) waiting = reg.waiting;
    if (reg.installing) watch(reg.installing);
    reg.addEventListener('updatefound', function () { if (reg.installing) watch(reg.installing); });
    later();
  });

  notice.querySelector('.update-reload').addEventListener('click', function () {
    if (!waiting) return;
    reloading = true;
    waiting.postMessage({ velquor: 'take-over' });
  });
  notice.querySelector('.update-later').addEventListener('click', function () {
    waiting = null;
    later();
  });
  navigator.serviceWorker.addEventListener('controllerchange', function () {
    // Only a take-over the player asked for reloads; the first visit's worker claiming the page does not.
    if (reloading) location.reload();
  });

  new MutationObserver(later).observe(document.getElementById('app'), { attributes: true, attributeFilter: ['hidden'], subtree: true, childList: true });
})();
