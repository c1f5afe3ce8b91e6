// The page around the program (lumivarre.js, lumivarre.wasm): the setup form,
// data.pak fetched with a loading indicator, the show in the canvas, the
// engine's messages, and the URL's options as the command line's:
//   ?start=MS                      the show starts there (--start)
//   &resolution=WxH&aspect=A&fsaa=N  the form's choices preset (--resolution, ...)
//   ?screenshot=MS[,MS...]&resolution=WxH[&aspect=A&fsaa=N&fps=F]
//                                  those moments drawn without sound, shown
//                                  on the page, and nothing else (--screenshot)
// and a small interface for tests and pages that embed the show:
//   window.lumivarre.state()      "form", "loading", "playing", "ended" or "error"
//   window.lumivarre.position()   the music position in ms (-1 when no show runs)
//   window.lumivarre.frames()     frames drawn by the show
//   window.lumivarre.messages()   the engine's lines so far
//   window.lumivarre.pictures()   a screenshot's pictures: { ms: "data:image/png;base64,..." }
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(window.location.search);
  const kArchive = '/data.pak';

  let state = 'form';
  let moduleReady = false;
  let whenModuleReady = null;
  const moduleReadyPromise = new Promise((resolve) => { whenModuleReady = resolve; });
  let archive = null;          // the fetched data.pak, kept for the next show
  let archiveProblem = null;   // why it could not be fetched
  let runLines = [];           // the engine's lines of the current run
  const messages = [];
  const pictures = {};
  let wentFullscreen = false;

  function setState(next) {
    state = next;
    document.body.dataset.state = next;
  }

  // The engine's stderr: kept, and shown when a run fails. The runtime's
  // own note that the main thread waits for a thread at start-up is not the
  // engine's: the page waits that way on purpose.
  function engineLine(line) {
    if (line.startsWith('Blocking on the main thread')) return;
    messages.push(line);
    runLines.push(line);
    console.info(line);
  }

  function showError(lines) {
    const text = lines.filter((l) => l.trim() !== '').join('\n') ||
      'lumivarre: the show stopped without saying why';
    $('error-text').textContent = text;
    $('error').hidden = false;
    $('form').hidden = true;
    $('loading').hidden = true;
    $('stage').hidden = true;
    leaveFullscreen();
    setState('error');
  }

  function showForm(nextState) {
    $('stage').hidden = true;
    $('loading').hidden = true;
    $('error').hidden = true;
    $('form').hidden = false;
    leaveFullscreen();
    setState(nextState);
    $('show-button').focus();
  }

  function leaveFullscreen() {
    if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    if (wentFullscreen && document.fullscreenElement) document.exitFullscreen().catch(() => {});
    wentFullscreen = false;
  }

  // data.pak, once; the indicator shows how much of it has come.
  async function fetchArchive() {
    if (archive || archiveProblem) return;
    $('loading').hidden = false;
    const bar = $('loading-bar');
    try {
      const response = await fetch('data.pak');
      if (!response.ok) {
        archiveProblem = 'data.pak could not be loaded: ' + response.status + ' ' + response.statusText;
        return;
      }
      const total = Number(response.headers.get('Content-Length')) || 0;
      if (total > 0) bar.max = total;
      const reader = response.body.getReader();
      const chunks = [];
      let received = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        received += value.length;
        if (total > 0) bar.value = received;
      }
      archive = new Uint8Array(received);
      let at = 0;
      for (const c of chunks) { archive.set(c, at); at += c.length; }
    } catch (e) {
      archiveProblem = 'data.pak could not be loaded: ' + e.message;
    }
  }

  // Puts the archive where the program looks; without one, the program says
  // what the desktop says of a missing archive.
  function placeArchive() {
    const FS = Module.FS;
    try { FS.unlink(kArchive); } catch (e) { /* not there yet */ }
    if (archive) FS.writeFile(kArchive, archive);
  }

  // A call into the program; an exit from deep inside (a refused archive)
  // arrives as an exception carrying its status.
  function callProgram(name, lines) {
    try {
      return Module.ccall(name, 'number', ['string'], [lines.join('\n')]);
    } catch (e) {
      if (e && e.name === 'ExitStatus') return e.status || 1;
      engineLine('lumivarre: ' + (e && e.message ? e.message : String(e)));
      return 1;
    }
  }

  function waitForPaint() {
    return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }

  function parseResolution(text) {
    const m = /^(\d+)x(\d+)$/.exec(text || '');
    return m ? { w: Number(m[1]), h: Number(m[2]) } : null;
  }

  // The canvas at the picture's size, shrunk to fit the window, shape kept.
  let pictureSize = { w: 1024, h: 768 };
  function fitCanvas() {
    const canvas = $('canvas');
    const scale = Math.min(1, window.innerWidth / pictureSize.w, window.innerHeight / pictureSize.h);
    canvas.style.width = Math.max(1, Math.floor(pictureSize.w * scale)) + 'px';
    canvas.style.height = Math.max(1, Math.floor(pictureSize.h * scale)) + 'px';
  }
  window.addEventListener('resize', fitCanvas);

  // ---------------------------------------------------------------- the show

  function formLines() {
    const lines = ['--no-dialog', '--windowed', '--resolution', $('resolution').value, '--aspect', $('aspect').value,
      '--fsaa', $('fsaa').value];
    if (!$('sound').checked) lines.push('--mute');
    const start = params.get('start');
    if (start !== null) lines.push('--start', start);
    return lines;
  }

  async function startShow(event) {
    event.preventDefault();
    if (state === 'loading' || state === 'playing') return;
    runLines = [];
    // Inside the click: what only a user's gesture may start.
    if ($('sound').checked) {
      Module.SDL2 = Module.SDL2 || {};
      if (!Module.SDL2.audioContext) Module.SDL2.audioContext = new AudioContext();
      Module.SDL2.audioContext.resume();
    }
    if ($('fullscreen').checked && !document.fullscreenElement) {
      $('stage').hidden = false;
      wentFullscreen = true;
      // Escape kept for the show (its fade), where the browser allows it: a
      // browser otherwise takes Escape to leave full screen, and the show
      // would see it only the second time (holding Escape still leaves).
      $('stage').requestFullscreen()
        .then(() => {
          if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
        })
        .catch(() => { wentFullscreen = false; });
    }
    const size = parseResolution($('resolution').value);
    pictureSize = size || pictureSize;
    setState('loading');
    $('form').hidden = true;
    $('loading').hidden = false;
    await Promise.all([fetchArchive(), moduleReadyPromise]);
    if (archiveProblem) engineLine(archiveProblem);
    $('loading-what').textContent = 'the show';
    await waitForPaint();
    placeArchive();
    $('pictures').hidden = true;
    $('canvas').hidden = false;
    $('stage').hidden = false;
    fitCanvas();
    setState('playing');
    const code = callProgram('lumivarre_show', formLines());
    $('loading').hidden = true;
    if (code !== 0) showError(runLines);
    else $('canvas').focus();
  }

  // The program says the show has ended: the music's end or Escape (0), or a failure.
  function showEnded(failed) {
    if (failed) showError(runLines);
    else showForm('ended');
  }

  // -------------------------------------------------------------- screenshot

  function bytesToDataUrl(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return 'data:image/png;base64,' + btoa(binary);
  }

  async function screenshot() {
    const moments = params.get('screenshot');
    const lines = ['--screenshot', moments, '--resolution', params.get('resolution') || '1024x768'];
    for (const option of ['aspect', 'fsaa', 'fps']) {
      if (params.get(option) !== null) lines.push('--' + option, params.get(option));
    }
    const several = moments.includes(',');
    const output = several ? '/pictures' : '/picture.png';
    lines.push('--output', output);
    setState('loading');
    $('form').hidden = true;
    await Promise.all([fetchArchive(), moduleReadyPromise]);
    if (archiveProblem) engineLine(archiveProblem);
    await waitForPaint();
    placeArchive();
    const code = callProgram('lumivarre_screenshot', lines);
    $('loading').hidden = true;
    if (code !== 0) { showError(runLines); return; }
    const FS = Module.FS;
    const files = several ? FS.readdir(output).filter((f) => f.endsWith('.png')).map((f) => output + '/' + f) : [output];
    const box = $('pictures');
    for (const file of files.sort()) {
      const ms = several ? Number(file.replace(/^.*\//, '').replace('.png', '')) : Number(moments);
      const url = bytesToDataUrl(FS.readFile(file));
      pictures[ms] = url;
      const img = document.createElement('img');
      img.src = url;
      img.alt = 'the show at ' + ms + ' ms';
      box.appendChild(img);
    }
    $('canvas').hidden = true;
    box.hidden = false;
    $('stage').hidden = false;
    setState('ended');
  }

  // ---------------------------------------------------------------- the page

  window.lumivarre = {
    state: () => state,
    position: () => (moduleReady ? Module._lumivarre_position() : -1),
    frames: () => (moduleReady ? Module._lumivarre_frames() : 0),
    messages: () => messages.slice(),
    pictures: () => Object.assign({}, pictures),
  };

  window.Module = {
    canvas: $('canvas'),
    print: (line) => console.log(line),
    printErr: engineLine,
    lumivarreReady: () => { moduleReady = true; whenModuleReady(); },
    lumivarreShowEnded: showEnded,
    onAbort: (what) => showError(runLines.concat(['lumivarre: the program stopped: ' + what])),
    // The program ends itself where the desktop program would exit (a driver
    // refusal in the middle of a show): the page shows why, in every case.
    quit: (status, toThrow) => {
      if (status !== 0 && state !== 'error') showError(runLines);
      throw toThrow;
    },
  };

  if (!window.WebGL2RenderingContext) {
    showError(['lumivarre: this browser has no WebGL 2, which the show draws with']);
    return;
  }
  if (!window.crossOriginIsolated) {
    showError(['lumivarre: the page is not cross-origin isolated, so the show\'s threads cannot start: serve it ' +
      'over http(s) with the headers "Cross-Origin-Opener-Policy: same-origin" and ' +
      '"Cross-Origin-Embedder-Policy: require-corp" (make web-serve does)']);
    return;
  }
  $('form').addEventListener('submit', startShow);
  $('error-back').addEventListener('click', () => window.location.reload());
  // The display options in the address preset the form, as the command line's do.
  for (const option of ['resolution', 'aspect', 'fsaa']) {
    const value = params.get(option);
    if (value === null || params.get('screenshot') !== null) continue;
    const list = $(option);
    if (![...list.options].some((o) => o.value === value)) list.add(new Option(value, value));
    list.value = value;
  }
  if (params.get('start') !== null) {
    const ms = Number(params.get('start'));
    $('start-note').textContent = 'Starts at ' + Math.floor(ms / 60000) + ':' +
      String(((ms % 60000) / 1000).toFixed(1)).padStart(4, '0') + '.';
    $('start-note').hidden = false;
  }
  if (params.get('screenshot') !== null) {
    screenshot();
  } else {
    $('show-button').disabled = false;
    // The archive starts to come at once; the Show button waits for it.
    fetchArchive().then(() => { if (state === 'form') $('loading').hidden = true; });
  }
})();
