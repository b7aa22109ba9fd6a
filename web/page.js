// Runs inside the game's module, before it starts: what the page does for the game.
//  - storage: the player's folder lives in the browser's local storage. It is brought
//    back before the game reads it, and every file closed after a write, renamed or
//    removed there is stored at once, so a reload right after a change keeps it.
//  - sound: browsers start audio only in answer to a gesture; every touch, click or
//    key tries again until the sound is running (it may be suspended again later).
//  - phones: the first touch asks for the full screen, locked to landscape.
//  - typing: while a field of the game has the keyboard, an invisible entry of the page
//    holds the focus, so a phone shows its on-screen keyboard; each change of the entry
//    goes to the game as backspaces and text (a keyboard's own keys too, so nothing
//    arrives twice). A few spaces stand before the caret, so a backspace on an entry
//    that looks empty still changes it and reaches the game.
//  - the inspector: Module.zbInspect("print PATH\nlocate PATH") answers from the game.

Module.zbPage = (function () {
  const storageKeyPrefix = 'zamborel:';
  let warnedStorage = false;

  function warnStorage(what, error) {
    if (warnedStorage) return;
    warnedStorage = true;
    console.warn('zamborel: ' + what + ' (' + error + '): settings are kept for this visit only');
  }

  function encode(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function decode(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function openStorage(folder) {
    folder = PATH_FS.resolve(folder);
    const prefix = storageKeyPrefix + folder + '/';
    FS.mkdirTree(folder);
    let store = null;
    try {
      store = window.localStorage;
      store.getItem(prefix);
    } catch (e) {
      warnStorage('no local storage', e);
      return;
    }

    for (let i = 0; i < store.length; ++i) {
      const key = store.key(i);
      if (!key || !key.startsWith(prefix)) continue;
      const path = folder + '/' + key.slice(prefix.length);
      try {
        FS.mkdirTree(PATH.dirname(path));
        FS.writeFile(path, decode(store.getItem(key)));
      } catch (e) {
        console.warn('zamborel: stored file ' + path + ' cannot be brought back (' + e + ')');
      }
    }

    const inside = (path) => path.startsWith(folder + '/');
    const save = (path) => {
      try {
        store.setItem(prefix + path.slice(folder.length + 1), encode(FS.readFile(path)));
      } catch (e) {
        warnStorage('cannot store ' + path, e);
      }
    };
    const drop = (path) => {
      try {
        store.removeItem(prefix + path.slice(folder.length + 1));
      } catch (e) {
        warnStorage('cannot remove ' + path, e);
      }
    };

    const close = FS.close;
    FS.close = function (stream) {
      const path = stream.path;
      const wrote = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      const result = close.apply(this, arguments);
      if (wrote && path && inside(path)) save(path);
      return result;
    };
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      from = PATH_FS.resolve(from);
      to = PATH_FS.resolve(to);
      if (inside(from)) drop(from);
      if (inside(to)) save(to);
      return result;
    };
    const unlink = FS.unlink;
    FS.unlink = function (path) {
      const result = unlink.apply(this, arguments);
      path = PATH_FS.resolve(path);
      if (inside(path)) drop(path);
      return result;
    };
  }

  function resumeSound() {
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && context.state !== 'running') context.resume().catch(() => {});
  }
  for (const type of ['pointerup', 'touchend', 'mousedown', 'keydown']) {
    document.addEventListener(type, resumeSound, { capture: true });
  }

  function onPhone() {
    return matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches;
  }
  document.addEventListener('touchend', function landscape() {
    document.removeEventListener('touchend', landscape, { capture: true });
    if (!onPhone() || !document.fullscreenEnabled || document.fullscreenElement) return;
    document.documentElement.requestFullscreen({ navigationUI: 'hide' })
      .then(() => screen.orientation && screen.orientation.lock ? screen.orientation.lock('landscape') : null)
      .catch(() => {});  // refused: the page asks to turn the phone instead
  }, { capture: true });

  const entry = document.createElement('input');
  const cushion = '\u00a0'.repeat(8);
  let entryWas = cushion;
  let composing = false;
  function setUpEntry() {
    entry.type = 'text';
    entry.id = 'typing';
    const attributes = { autocomplete: 'off', autocapitalize: 'characters', autocorrect: 'off', spellcheck: 'false',
                         enterkeyhint: 'done', 'aria-label': 'Nome' };
    for (const name of Object.keys(attributes)) entry.setAttribute(name, attributes[name]);
    // Out of sight but focusable; 16 px keeps a phone from zooming in on it.
    entry.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;padding:0;' +
                          'font-size:16px;pointer-events:none;';
    document.body.appendChild(entry);
    const rewind = () => {
      entry.value = cushion;
      entryWas = cushion;
      entry.setSelectionRange(cushion.length, cushion.length);
    };
    entry.addEventListener('compositionstart', () => { composing = true; });
    entry.addEventListener('compositionend', () => { composing = false; });
    entry.addEventListener('input', () => {
      const now = entry.value;
      let same = 0;
      while (same < now.length && same < entryWas.length && now[same] === entryWas[same]) ++same;
      const erased = Array.from(entryWas.slice(same)).length;
      const added = now.slice(same).replace(/\u00a0/g, ' ');
      entryWas = now;
      Module.ccall('zb_typed', null, ['number', 'string', 'number'], [erased, added, 0]);
      if (!composing && (now.length < cushion.length / 2 || now.length > 256)) rewind();
    });
    // The entry's keys are the entry's: the canvas's keyboard handler must not see them too.
    for (const type of ['keydown', 'keypress', 'keyup']) {
      entry.addEventListener(type, (e) => {
        e.stopPropagation();
        if (type === 'keydown' && e.key === 'Enter') {
          e.preventDefault();
          Module.ccall('zb_typed', null, ['number', 'string', 'number'], [0, '', 1]);
        }
      });
    }
    entry.addEventListener('focus', rewind);
  }

  function textEntry(on) {
    if (!entry.isConnected) setUpEntry();
    if (on) entry.focus({ preventScroll: true });
    else if (document.activeElement === entry) Module.canvas.focus({ preventScroll: true });
  }

  Module.zbInspect = (lines) => Module.ccall('zb_inspect', 'string', ['string'], [lines]);

  const page = Module.zbPageEvents || {};
  return {
    openStorage,
    textEntry,
    running() { if (page.running) page.running(); },
    failed(why) { if (page.failed) page.failed(why); },
    finished(code) { if (page.finished) page.finished(code); },
    firstFrame() { if (page.firstFrame) page.firstFrame(); },
  };
})();
