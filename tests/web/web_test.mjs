// The browser build (make web) in headless Chromium on SwiftShader, served
// from 127.0.0.1 as a static web server would, with the headers it needs
// (tools/web/serve.py). Cases:
//   form       the page shows the setup form and its Show button
//   pictures   every reference moment (tests/reference/*.list, one page per
//              list, as the references were drawn) within PSNR_DB of the
//              desktop's picture
//   end        ?start 12 s before the end: once drawing has settled (the
//              first frames compile SwiftShader's programs, while the music
//              plays on), the music clock runs with the wall clock, frames
//              are drawn, and the show ends with the music
//   escape     Escape fades out and ends the show long before the music
//   archive    a damaged and a missing data.pak: state "error" and the
//              desktop program's own text on the page
// and no page of a working case logs an error to the console.
// Environment: LUMIVARRE_WEB (the served folder), LUMIVARRE_BIN (the Linux
// program), LUMIVARRE_SOURCE (the repository), CHROMIUM.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const PSNR_DB = 30;
const web = process.env.LUMIVARRE_WEB;
const bin = process.env.LUMIVARRE_BIN;
const source = process.env.LUMIVARRE_SOURCE;
const referenceDir = path.join(source, 'tests/reference');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivarre-web-'));

let failures = 0;
function check(ok, what) {
  if (!ok) failures += 1;
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
}

// ------------------------------------------------------------------ server

// Every server started is stopped on the way out, whatever failed.
const servers = [];
function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(source, 'tools/web/serve.py'), folder, '0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    servers.push(server);
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(chunk.toString());
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`serve.py ended with ${code}`)));
  });
}

// A copy of the served folder with data.pak replaced by `archive` (null: none).
function folderWithArchive(name, archive) {
  const folder = path.join(work, name);
  fs.mkdirSync(folder);
  for (const f of fs.readdirSync(web)) {
    if (f !== 'data.pak') fs.symlinkSync(path.join(web, f), path.join(folder, f));
  }
  if (archive) fs.writeFileSync(path.join(folder, 'data.pak'), archive);
  return folder;
}

// ------------------------------------------------------------------ browser

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM,
  headless: true,
  args: [
    '--no-sandbox',  // CI runs as root
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required',
    // Nothing but the local server: no updates, sync, metrics or other calls home.
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--disable-domain-reliability', '--no-first-run', '--no-default-browser-check',
    '--disable-features=Translate,OptimizationHints,MediaRouter,DialMediaRouteProvider',
    '--metrics-recording-only', '--no-pings',
  ],
});

// A fresh page whose console errors and page errors are collected.
async function openPage(url, width = 1100, height = 900) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: 'load' });
  return { page, errors };
}

async function waitForState(page, states, seconds) {
  await page.waitForFunction((s) => s.includes(window.lumivarre.state()), { timeout: seconds * 1000, polling: 100 },
    states);
  return page.evaluate(() => window.lumivarre.state());
}

async function startFromForm(page, { resolution = '640x480', sound = true } = {}) {
  await page.waitForSelector('#show-button:not([disabled])');
  await page.select('#resolution', resolution);
  await page.$eval('#fullscreen', (e) => { e.checked = false; });
  await page.$eval('#sound', (e, on) => { e.checked = on; }, sound);
  await page.click('#show-button');
  await waitForState(page, ['playing', 'error'], 120);
}

function psnr(a, b) {
  const out = execFileSync('ffmpeg', ['-v', 'error', '-i', a, '-i', b, '-lavfi', 'psnr=stats_file=-', '-f', 'null', '-'],
    { encoding: 'utf8' });
  const m = /psnr_avg:(\S+)/.exec(out);
  return m ? (m[1] === 'inf' ? Infinity : Number(m[1])) : NaN;
}

function desktopError(archivePath) {
  try {
    execFileSync(bin, ['--data', archivePath, '--screenshot', '1000', '--output', path.join(work, 'x.png')],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, DISPLAY: '' } });
    return '';
  } catch (e) {
    return e.stderr;
  }
}

const served = await serve(web);
try {
  // ---------------------------------------------------------------- form
  {
    const { page, errors } = await openPage(served.url);
    const state = await page.evaluate(() => window.lumivarre.state());
    const button = await page.$eval('#show-button', (b) => b.textContent);
    const lists = await page.$$eval('select', (s) => s.map((e) => e.id));
    check(state === 'form' && button === 'Show' && lists.join() === 'resolution,aspect,fsaa',
      `the form: state ${state}, button "${button}", lists ${lists.join(', ')}`);
    check(errors.length === 0, `no console error on the form (${errors.join(' | ')})`);
    await page.close();
  }

  // ------------------------------------------------------------ pictures
  const flags = fs.readFileSync(path.join(referenceDir, 'flags'), 'utf8').trim().split(/\s+/);
  const option = (name) => flags[flags.indexOf(name) + 1];
  const query = `resolution=${option('--resolution')}&aspect=${encodeURIComponent(option('--aspect'))}` +
    `&fsaa=${option('--fsaa')}&fps=${option('--fps')}`;
  const figures = [];
  for (const list of fs.readdirSync(referenceDir).filter((f) => f.endsWith('.list')).sort()) {
    const entries = fs.readFileSync(path.join(referenceDir, list), 'utf8').split('\n')
      .map((l) => l.trim()).filter((l) => l && !l.startsWith('#')).map((l) => l.split(/\s+/))
      .map(([name, ms]) => ({ name, ms: Number(ms) }));
    const moments = [...new Set(entries.map((e) => e.ms))].sort((a, b) => a - b);
    const started = Date.now();
    const { page, errors } = await openPage(`${served.url}?screenshot=${moments.join(',')}&${query}`);
    const state = await waitForState(page, ['ended', 'error'], 600);
    const pictures = await page.evaluate(() => window.lumivarre.pictures());
    check(state === 'ended', `${list}: ${moments.length} moments drawn in ${((Date.now() - started) / 1000).toFixed(1)} s` +
      (state === 'ended' ? '' : ` (${(await page.evaluate(() => window.lumivarre.messages())).join(' | ')})`));
    check(errors.length === 0, `${list}: no console error (${errors.join(' | ')})`);
    for (const { name, ms } of entries) {
      const url = pictures[ms];
      if (!url) { check(false, `${name}: no picture`); continue; }
      const file = path.join(work, `${name}.png`);
      fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
      const db = psnr(file, path.join(referenceDir, `${name}.png`));
      figures.push(db);
      check(db >= PSNR_DB, `${name}: PSNR ${db.toFixed(2)} dB against the desktop's (at least ${PSNR_DB})`);
    }
    await page.close();
  }
  if (figures.length) console.log(`pictures: PSNR from ${Math.min(...figures).toFixed(2)} to ${Math.max(...figures).toFixed(2)} dB`);

  // ----------------------------------------------------------------- end
  {
    const { page, errors } = await openPage(`${served.url}?start=215500`);
    await startFromForm(page);
    await page.waitForFunction(() => window.lumivarre.frames() > 10, { timeout: 60000, polling: 100 });
    const [p0, t0] = await page.evaluate(() => [window.lumivarre.position(), performance.now()]);
    // Over 4 s, so that one slow frame (SwiftShader compiling a scene's
    // programs) cannot hold the last position back by much of the span.
    await new Promise((r) => setTimeout(r, 4000));
    const [p1, t1] = await page.evaluate(() => [window.lumivarre.position(), performance.now()]);
    const ratio = (p1 - p0) / (t1 - t0);
    check(p0 >= 215500 && ratio > 0.7 && ratio < 1.3,
      `the music clock from ${p0.toFixed(0)} ms ran ${(p1 - p0).toFixed(0)} ms in ${(t1 - t0).toFixed(0)} ms of wall clock`);
    // A smaller window: the canvas shrinks to it, shape kept, and drawing goes on.
    await page.setViewport({ width: 500, height: 400 });
    // (the resize event comes a moment later; until then the canvas is only clipped to the window)
    await page.waitForFunction(() => document.getElementById('canvas').clientHeight < 400, { timeout: 10000 })
      .catch(() => {});
    const shrunk = await page.$eval('#canvas', (c) => [c.clientWidth, c.clientHeight]);
    const framesThen = await page.evaluate(() => window.lumivarre.frames());
    await page.waitForFunction((n) => window.lumivarre.frames() > n + 3 || window.lumivarre.state() !== 'playing',
      { timeout: 30000, polling: 100 }, framesThen);
    check(shrunk[0] === 500 && shrunk[1] === 375, `the canvas in a 500x400 window: ${shrunk.join('x')}`);
    const state = await waitForState(page, ['ended', 'error'], 60);
    const frames = await page.evaluate(() => window.lumivarre.frames());
    const form = await page.$eval('#form', (f) => !f.hidden);
    check(state === 'ended' && form, `the show ended with the music after ${frames} frames, the form back: ${state}`);
    check(errors.length === 0, `no console error in the show (${errors.join(' | ')})`);
    await page.close();
  }

  // -------------------------------------------------------------- escape
  {
    const { page, errors } = await openPage(`${served.url}?start=100000`);
    await startFromForm(page, { sound: false });
    await page.waitForFunction(() => window.lumivarre.frames() > 5, { timeout: 60000, polling: 100 });
    const [before, framesBefore] = await page.evaluate(() => [window.lumivarre.position(), window.lumivarre.frames()]);
    const pressed = Date.now();
    await page.keyboard.press('Escape');
    const state = await waitForState(page, ['ended', 'error'], 30);
    const took = (Date.now() - pressed) / 1000;
    const fadeFrames = (await page.evaluate(() => window.lumivarre.frames())) - framesBefore;
    // The fade runs 0.75 s of frame time (the first step may count time from
    // before the key, up to a slow frame's), and then the show ends.
    check(state === 'ended' && took >= 0.5 && took < 10 && fadeFrames > 1,
      `Escape at ${before.toFixed(0)} ms faded out over ${fadeFrames} frames in ${took.toFixed(2)} s and ended the show: ${state}`);
    check(errors.length === 0, `no console error in the fade (${errors.join(' | ')})`);
    await page.close();
  }

  // ------------------------------------------------------------- archive
  const good = fs.readFileSync(path.join(web, 'data.pak'));
  const damaged = Buffer.from(good);
  // The first entry's data, flipped: its checksum no longer matches.
  for (let i = 200; i < 260; i++) damaged[i] ^= 0xff;
  fs.writeFileSync(path.join(work, 'damaged.pak'), damaged);
  for (const [name, archive, desktopPath] of [
    ['damaged', damaged, path.join(work, 'damaged.pak')],
    ['missing', null, path.join(work, 'none', 'data.pak')],
  ]) {
    const folder = await serve(folderWithArchive(name, archive));
    const { page } = await openPage(folder.url);
    await startFromForm(page);
    const state = await waitForState(page, ['error', 'ended'], 120);
    const text = await page.$eval('#error-text', (e) => e.textContent);
    // The desktop's line, with its archive's path where the page has its own.
    const expected = desktopError(desktopPath).split('\n').find((l) => l.startsWith('Lumivarre:') || l.startsWith('lumivarre:')) || '';
    const comparable = expected.split(desktopPath).join('/data.pak');
    check(state === 'error' && comparable !== '' && text.includes(comparable),
      `${name} data.pak: state ${state}, the page says "${text.replace(/\n/g, ' | ')}" (the desktop: "${expected}")`);
    await page.close();
    folder.stop();
  }
} finally {
  for (const server of servers) server.kill();
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `web: ${failures} failed` : 'web: all passed');
process.exit(failures ? 1 : 0);
