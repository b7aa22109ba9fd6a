// SPDX-License-Identifier: MIT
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
//  - sharing: the game's picture and message go to the browser's share sheet, or the
//    picture is downloaded and the message copied (see share below).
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
  // Whether the player can see the game: not while the page is hidden, nor while a
  // phone is held upright behind the page's "turn it" cover (the cover's own query).
  // The game holds a running round still meanwhile.
  const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');
  let awayTold = null;
  function tellAway() {
    if (window.zbState !== 'running') return;
    const away = document.visibilityState === 'hidden' || upright.matches;
    if (away === awayTold) return;
    awayTold = away;
    Module.ccall('zb_page_away', null, ['number'], [away ? 1 : 0]);
  }
  document.addEventListener('visibilitychange', tellAway);
  upright.addEventListener('change', tellAway);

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

  // iOS opens the on-screen keyboard only for a focus made inside the touch's own
  // handler, not for the one the game asks for a frame later, and some browsers open
  // their share sheet only there: at the end of a tap the game is asked, there and
  // then, whether the tap lands on a field it will focus or on its notice that waits
  // for a tap to share.
  let tapStart = null;
  function canvasPoint(touch) {  // a touch or a mouse event
    const canvas = Module.canvas;
    const box = canvas.getBoundingClientRect();
    if (!(box.width > 0 && box.height > 0)) return null;
    return { x: (touch.clientX - box.left) * canvas.width / box.width,
             y: (touch.clientY - box.top) * canvas.height / box.height };
  }
  document.addEventListener('touchstart', (e) => {
    const touch = e.changedTouches[0];
    // The game follows the first finger only.
    tapStart = e.touches.length === 1 && touch && touch.target === Module.canvas
      ? { id: touch.identifier, at: canvasPoint(touch) } : null;
  }, { capture: true, passive: true });
  document.addEventListener('touchend', (e) => {
    const start = tapStart;
    tapStart = null;
    if (!start || !start.at || window.zbState !== 'running') return;
    const touch = Array.from(e.changedTouches).find((t) => t.identifier === start.id);
    const end = touch && canvasPoint(touch);
    if (!end) return;
    tapEnded(start.at, end);
  }, { capture: true });
  function tapEnded(from, to) {
    const ask = (name) => Module.ccall(name, 'number', ['number', 'number', 'number', 'number'],
                                       [from.x, from.y, to.x, to.y]);
    if (ask('zb_tap_focuses_field')) textEntry(true);
    if (shareWaitingForTap && ask('zb_tap_opens_sheet')) {
      const open = shareWaitingForTap;
      shareWaitingForTap = null;
      open();
    }
  }
  // A mouse's click is a gesture as well (a desktop browser with a share sheet).
  let clickStart = null;
  document.addEventListener('mousedown', (e) => {
    clickStart = e.button === 0 && e.target === Module.canvas ? canvasPoint(e) : null;
  }, { capture: true });
  document.addEventListener('mouseup', (e) => {
    const start = clickStart;
    clickStart = null;
    const end = e.button === 0 ? canvasPoint(e) : null;
    if (start && end && window.zbState === 'running') tapEnded(start, end);
  }, { capture: true });

  // Resolves to whether the text is on the clipboard. Pages without navigator.clipboard
  // (plain http from another machine, older browsers) try the old copy command.
  function copyText(text) {
    const byCommand = () => {
      const had = document.activeElement;
      const area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;';
      document.body.appendChild(area);
      let copied = false;
      try {
        area.select();
        copied = document.execCommand('copy');
      } catch (e) {
        copied = false;
      }
      area.remove();
      if (had && had.focus) had.focus({ preventScroll: true });
      return copied;
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      return navigator.clipboard.writeText(text).then(() => true, () => byCommand());
    }
    return Promise.resolve(byCommand());
  }

  // Hands the file to the browser as a download under its name.
  function download(file) {
    try {
      const url = URL.createObjectURL(file);
      const link = document.createElement('a');
      link.href = url;
      link.download = file.name;
      link.rel = 'noopener';
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      link.remove();
      // Long enough for the browser to have taken it.
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      return true;
    } catch (e) {
      console.warn('zamborel: the picture cannot be downloaded (' + e + ')');
      return false;
    }
  }

  // A share from the game: the browser's own share sheet when it takes the picture (or,
  // with no picture, the text), else the picture downloaded and the text copied. The
  // text carries the link: share targets given files often drop a separate URL. The
  // game hears what was done through zb_share_done.
  // A share the browser would take only inside a gesture: opened at a tap on the
  // game's notice that asks for one (see the tap's end below).
  let shareWaitingForTap = null;
  function share(id, png, name, title, text) {
    const done = (viaSheet, downloaded, copied, needsTap) =>
      Module.ccall('zb_share_done', null, ['number', 'number', 'number', 'number', 'number'],
                   [id, viaSheet ? 1 : 0, downloaded ? 1 : 0, copied ? 1 : 0, needsTap ? 1 : 0]);
    const file = png ? new File([png], name, { type: 'image/png' }) : null;
    const data = file ? { files: [file], title, text } : { title, text };
    let sheet = false;
    try {
      sheet = typeof navigator.share === 'function' &&
              (file ? typeof navigator.canShare === 'function' && navigator.canShare(data) : true);
    } catch (e) {
      sheet = false;
    }
    const fallBack = () => {
      const downloaded = file ? download(file) : false;
      copyText(text).then((copied) => done(false, downloaded, copied));
    };
    if (!sheet) {
      fallBack();
      return;
    }
    const open = (again) => navigator.share(data).then(() => done(true, false, false), (e) => {
      // Closed by the player: that was their answer. Refused for want of a gesture (the
      // press that shared was handled a frame later): once more inside a tap. Refused
      // otherwise (a policy, a file it will not take): the other way still gets the
      // picture out.
      if (e && e.name === 'AbortError') {
        done(true, false, false);
      } else if (e && e.name === 'NotAllowedError' && !again) {
        shareWaitingForTap = () => open(true);
        done(false, false, false, true);
      } else {
        fallBack();
      }
    });
    shareWaitingForTap = null;
    open(false);
  }

  Module.zbInspect = (lines) => Module.ccall('zb_inspect', 'string', ['string'], [lines]);

  const page = Module.zbPageEvents || {};
  return {
    openStorage,
    textEntry,
    copyText,
    share,
    running() {
      if (page.running) page.running();
      tellAway();
    },
    failed(why) { if (page.failed) page.failed(why); },
    finished(code) { if (page.finished) page.finished(code); },
    firstFrame() { if (page.firstFrame) page.firstFrame(); },
    version(v) { if (page.version) page.version(v); },
  };
})();
