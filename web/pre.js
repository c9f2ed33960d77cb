// Runs inside the game's module before it starts (linked with --pre-js): the page's side of the
// browser backends. The URL's query becomes the command line; the data folder (/data) lives in the
// site's IndexedDB; trace lines go to window.ruttrackTrace; services.json beside the page, when
// the site has one, is the services settings file.
(function () {
  if (typeof window === 'undefined') return; // a worker: the main thread did all this
  var TRACE_KEEP = 3000;
  window.ruttrackTrace = window.ruttrackTrace || [];

  // ?pref=money=int:1500&debug-keys&size=... -> --pref money=int:1500 --debug-keys --size ...
  function queryArguments(search) {
    var args = [];
    var given = {};
    new URLSearchParams(search).forEach(function (value, key) {
      given[key] = true;
      args.push('--' + key);
      if (value !== '') args.push(value);
    });
    if (!given['data-dir']) args.push('--data-dir', '/data');
    if (!given.trace) args.push('--trace', '-');
    return args;
  }
  Module.arguments = queryArguments(window.location.search);

  // The CSS safe-area inset of side i (top, right, bottom, left) in device pixels.
  Module.ruttrackSafeArea = function (i) {
    var el = document.getElementById('safe-area');
    if (!el) return 0;
    var cs = getComputedStyle(el);
    var v = [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft][i];
    return (parseFloat(v) || 0) * (window.devicePixelRatio || 1);
  };

  Module.ruttrackTraceLine = function (text) {
    var line;
    try {
      line = JSON.parse(text);
    } catch (e) {
      console.error('ruttrack: a trace line that is not JSON', e);
      return;
    }
    var t = window.ruttrackTrace;
    t.push(line);
    if (t.length > TRACE_KEEP) t.splice(0, t.length - TRACE_KEEP);
    window.ruttrackLast = line;
  };

  // The store's folder mirrored to IndexedDB after each frame that wrote, one mirror at a time; a
  // write during one is mirrored when it ends. Closing the tab mirrors what is left.
  var store = { persistent: false, busy: false, again: false };
  store.sync = function () {
    if (!store.persistent) return;
    if (store.busy) {
      store.again = true;
      return;
    }
    store.busy = true;
    FS.syncfs(false, function (err) {
      store.busy = false;
      if (err) console.warn('ruttrack: saving progress failed', err);
      if (store.again) {
        store.again = false;
        store.sync();
      }
    });
  };
  Module.ruttrackStore = store;
  window.addEventListener('pagehide', function () {
    store.busy = false;
    store.sync();
  });

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.RUT_ASSETS_DIR = '/assets';
    FS.mkdir('/data');
    addRunDependency('ruttrack-data');
    var started = false;
    function go() {
      if (started) return;
      started = true;
      takeLock(function () {
        servicesFile(function () {
          removeRunDependency('ruttrack-data');
        });
      });
    }
    try {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, '/data');
      FS.syncfs(true, function (err) {
        if (err) {
          console.warn('ruttrack: this browser refuses site storage; progress lasts until the page closes', err);
        } else {
          store.persistent = true;
        }
        go();
      });
    } catch (e) {
      console.warn('ruttrack: this browser refuses site storage; progress lasts until the page closes', e);
      go();
    }
  });

  // One tab at a time plays on the site's data: the lock is held for the page's life.
  var lock = { supported: !!(navigator.locks && navigator.locks.request), held: false };
  Module.ruttrackLock = lock;
  function takeLock(done) {
    if (!lock.supported) return done();
    navigator.locks.request('ruttrack-data', { ifAvailable: true }, function (granted) {
      lock.held = !!granted;
      done();
      if (!granted) {
        var s = document.querySelector('#loading .status');
        if (s) s.textContent = 'Ruttrack is already open in another tab of this browser.';
        return undefined;
      }
      return new Promise(function () {});
    });
  }

  function servicesFile(done) {
    fetch('services.json', { cache: 'no-store' })
      .then(function (r) {
        return r.ok && r.status !== 204 ? r.text() : null;
      })
      .catch(function () {
        return null;
      })
      .then(function (text) {
        var path = '/data/services.json';
        if (text !== null) {
          FS.writeFile(path, text);
        } else {
          try {
            FS.unlink(path);
          } catch (e) {}
        }
        done();
      });
  }
})();
