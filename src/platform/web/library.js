// The page's side of the web platform layer (linked with --js-library). The shell page
// (web/shell.html) mounts the data directory, fetches a script and starts the program;
// these functions are what the C++ side asks of the page while it runs.
mergeInto(LibraryManager.library, {
  // SDL2 built from its sources (not emscripten's port) calls these two from its own
  // JavaScript; they come in with the first function the game always uses.
  ludo_web_online__deps: ['$autoResumeAudioContext', '$dynCall'],
  ludo_web_online: function() { return navigator.onLine ? 1 : 0; },

  // A room's code handed to the share sheet, else to the clipboard; 0 when the page has neither.
  ludo_web_share: function(text) {
    var shared = UTF8ToString(text);
    if (navigator.share) {
      navigator.share({text: shared}).catch(function() {});
      return 1;
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(shared).catch(function() {});
      return 1;
    }
    return 0;
  },

  // Durability: every fsync the game makes (it makes one for each write it must not lose,
  // as on the desktop) starts a sync of the data directory to IndexedDB; the frame loop
  // runs no frame while one is due or under way, so the game goes on only once it is kept.
  $ludoDurable: {
    due: false,
    running: false,
    waiters: [],
    start: function() {
      if (ludoDurable.running) { ludoDurable.due = true; return; }
      ludoDurable.due = false;
      ludoDurable.running = true;
      FS.syncfs(false, function(error) {
        ludoDurable.running = false;
        if (error) err('ludo: the browser did not keep the data: ' + error);
        if (ludoDurable.due) { ludoDurable.start(); return; }
        var waiters = ludoDurable.waiters;
        ludoDurable.waiters = [];
        waiters.forEach(function(w) { w(); });
      });
    },
    // Calls `done` once everything written so far is in IndexedDB.
    flush: function(done) {
      if (!ludoDurable.running && !ludoDurable.due) { done(); return; }
      ludoDurable.waiters.push(done);
    },
  },
  fd_sync__deps: ['$SYSCALLS', '$ludoDurable'],
  fd_sync__sig: 'ii',
  fd_sync__proxy: 'sync',
  fd_sync: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.node.mount.type.syncfs) {
        ludoDurable.due = true;
        // Not within the caller's frame: a whole frame's writes go out in one sync.
        setTimeout(function() { if (ludoDurable.due) ludoDurable.start(); }, 0);
      }
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
  ludo_web_sync_busy__deps: ['$ludoDurable'],
  ludo_web_sync_busy: function() { return ludoDurable.due || ludoDurable.running ? 1 : 0; },

  // The hidden input that carries a phone keyboard's text, over the field being typed into.
  ludo_web_keyboard_show: function(x, y, w, h) {
    var input = document.getElementById('ludo-text');
    if (!input) return;
    input.style.left = x + 'px';
    input.style.top = y + 'px';
    input.style.width = w + 'px';
    input.style.height = h + 'px';
    input.value = '';
    input.style.display = 'block';
    input.focus({preventScroll: true});
  },
  ludo_web_keyboard_hide: function() {
    var input = document.getElementById('ludo-text');
    if (!input || input.style.display === 'none') return;
    input.blur();
    input.style.display = 'none';
    var canvas = document.getElementById('canvas');
    if (canvas) canvas.focus({preventScroll: true});
  },

  // The canvas's drawing buffer is its CSS size times this ratio (SDL sizes it so, with
  // every resize): the device's, capped at 2 and at twice a phone canvas's 720x1280 pixels,
  // beyond which a page's WebGL drawing on the processor costs several times more for no
  // difference a person sees.
  emscripten_get_device_pixel_ratio__proxy: 'sync',
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function() {
    var ratio = Math.min(Math.max((typeof devicePixelRatio == 'number' && devicePixelRatio) || 1, 1), 2);
    var canvas = document.getElementById('canvas');
    if (canvas) {
      var css = canvas.getBoundingClientRect();
      var pixels = css.width * css.height * ratio * ratio, largest = 720 * 1280 * 2;
      if (pixels > largest) ratio *= Math.sqrt(largest / pixels);
    }
    return ratio;
  },

  // The game has quit: once everything is kept, the page says the tab may be closed.
  ludo_web_quit__deps: ['$ludoDurable'],
  ludo_web_quit: function() {
    ludoDurable.start();
    ludoDurable.flush(function() {
      if (Module.ludoQuit) Module.ludoQuit();
    });
  },

  ludo_web_first_frame: function() {
    if (Module.ludoFirstFrame) Module.ludoFirstFrame();
  },

  ludo_web_script_done: function(status) {
    if (Module.ludoScriptDone) Module.ludoScriptDone(status);
  },
});
