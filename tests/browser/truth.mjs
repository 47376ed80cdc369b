// Drives the guests' page in Debian's chromium, headless: another site's
// votes, and what the page tells while the jukebox goes away and comes back.
// Argument: the address from the QR code. Talks to the test in lines:
//   prints "READY run" once the page shows a title;
//   prints "ATTACKED n" after n votes sent from another site (a page of its
//     own on 127.0.0.2 with the guest's cookie in the same browser);
//   waits for "STOPPED", prints "UNREACHABLE" once the page says so with its
//     buttons disabled; waits for "BACK", prints "CLEAR" once the notice is
//     gone and the buttons work; waits for "RENEWED", prints "EXPIRED";
//   then prints "ISOLATED" after a page fed a right-to-left title with line
//     separators showed it on one line without reordering its rating, and
//     showed the title's picture.
// Or "FAIL reason".
import http from 'node:http';
import { expect, launchChromium, loopbackAddress, nextLine, say, lines } from './talk.mjs';

const address = loopbackAddress(process.argv[2]);

const kUnreachable = 'Die Jukebox ist gerade nicht erreichbar';
const kExpired = 'Zugangscode abgelaufen \u2013 bitte den QR-Code neu scannen';

// A site of another origin whose page sends a vote to the jukebox in every
// way a page may without the jukebox's consent.
function attackerSite(voteUrl, run) {
  const body = JSON.stringify({ run: Number(run), vote: 1 });
  const page = `<!DOCTYPE html><html><body>
<form id="plain" method="post" enctype="text/plain" action="${voteUrl}" target="sink">
<input name='${body.slice(0, -1)},"x":"' value='"}'></form>
<form id="url" method="post" action="${voteUrl}" target="sink">
<input name="run" value="${run}"><input name="vote" value="1"></form>
<iframe name="sink"></iframe>
<script>
window.attack = async () => {
  const tries = [
    { method: 'POST', mode: 'no-cors', credentials: 'include',
      headers: { 'Content-Type': 'text/plain' }, body: ${JSON.stringify(body)} },
    { method: 'POST', mode: 'cors', credentials: 'include',
      headers: { 'Content-Type': 'application/json' }, body: ${JSON.stringify(body)} },
  ];
  for (const t of tries) await fetch(${JSON.stringify(voteUrl)}, t).catch(() => {});
  const sunk = () => new Promise((r) => document.querySelector('iframe').addEventListener('load', r, { once: true }));
  for (const id of ['plain', 'url']) {
    const done = sunk();
    document.getElementById(id).submit();
    await done;
  }
  return tries.length + 2;
};
</script></body></html>`;
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(page);
    });
    server.listen(0, '127.0.0.2', () => resolve(server));
  });
}

// On a timeout, says what the page showed instead.
const waitFor = async (page, fn, arg) => {
  try {
    await page.waitForFunction(fn, { timeout: 15000, polling: 100 }, arg);
  } catch (e) {
    const shown = await page.evaluate(() => ({
      message: document.getElementById('message').textContent,
      up: document.getElementById('up').disabled,
      down: document.getElementById('down').disabled,
      run: document.body.dataset.run,
    }));
    throw new Error(e.message + ', the page shows ' + JSON.stringify(shown));
  }
};
const buttonsDisabled = () =>
  document.getElementById('up').disabled && document.getElementById('down').disabled;

const browser = await launchChromium();
let site;
try {
  const phone = await browser.newPage();
  await phone.goto(address.href, { waitUntil: 'load' });
  await waitFor(phone, () => (document.body.dataset.run || '0') !== '0');
  const run = await phone.evaluate(() => document.body.dataset.run);
  say('READY ' + run);

  const voteUrl = address.origin + '/api/vote' + address.search;
  site = await attackerSite(voteUrl, run);
  const attacker = await browser.newPage();
  await attacker.goto('http://127.0.0.2:' + site.address().port + '/', { waitUntil: 'load' });
  const sent = await attacker.evaluate(() => window.attack());
  say('ATTACKED ' + sent);
  await phone.bringToFront();

  await expect('STOPPED');
  await waitFor(phone, (text) =>
    document.getElementById('message').textContent === text &&
    document.getElementById('up').disabled && document.getElementById('down').disabled,
  kUnreachable);
  say('UNREACHABLE');
  await expect('BACK');
  await waitFor(phone, () =>
    document.getElementById('message').textContent === '' &&
    !document.getElementById('up').disabled && !document.getElementById('down').disabled);
  say('CLEAR');
  const renewed = await nextLine();
  if (!renewed.startsWith('RENEWED ')) throw new Error('expected RENEWED, got ' + renewed);
  await waitFor(phone, (text) =>
    document.getElementById('message').textContent === text &&
    document.getElementById('up').disabled && document.getElementById('down').disabled,
  kExpired);
  if (!(await phone.evaluate(buttonsDisabled))) throw new Error('buttons enabled');
  say('EXPIRED');

  // Tags as a jukebox may hold them: a right-to-left override and line
  // separators in the titles.
  const fed = await browser.newPage();
  await fed.setRequestInterception(true);
  fed.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname === '/api/status') {
      return request.respond({
        status: 200,
        contentType: 'application/json',
        body: JSON.stringify({
          run: 5, title: 'Erste\u2028Zeile\u2029Absatz', rating: '+', elapsed: 0, length: 60000,
          paused: true, myVote: 0, cover: 5,
          recent: [{ title: '\u202Eabc\u2028def', rating: 'xyz' }],
        }),
      });
    }
    if (url.pathname === '/api/events') return request.respond({ status: 204, body: '' });
    if (url.pathname === '/api/cover') {
      // A red pixel, as PNG.
      return request.respond({
        status: 200,
        contentType: 'image/png',
        body: Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC', 'base64'),
      });
    }
    return request.continue();
  });
  await fed.goto(renewed.slice('RENEWED '.length), { waitUntil: 'load' });
  await waitFor(fed, () => document.body.dataset.run === '5');
  // The title's picture shows, within the page's own policy.
  await waitFor(fed, () => {
    const cover = document.getElementById('cover');
    return !cover.hidden && cover.complete && cover.naturalWidth === 1;
  });
  const shown = await fed.evaluate(() => {
    const item = document.querySelector('#recent li');
    const title = item.firstElementChild;
    const rating = item.querySelector('.rated');
    const box = (node) => {
      const range = document.createRange();
      range.selectNodeContents(node);
      return range.getBoundingClientRect();
    };
    return {
      title: document.getElementById('title').textContent,
      recent: title ? title.textContent : null,
      ratingInside: title ? title.contains(rating) : true,
      ratingLeft: box(rating).left,
      titleRight: title ? box(title).right : Infinity,
    };
  });
  if (shown.title !== 'Erste Zeile Absatz') throw new Error('title shown as ' + JSON.stringify(shown.title));
  if (shown.recent !== '\u202Eabc def') throw new Error('recent title ' + JSON.stringify(shown.recent));
  if (shown.ratingInside || !(shown.ratingLeft >= shown.titleRight))
    throw new Error('the rating is reordered: ' + JSON.stringify(shown));
  say('ISOLATED');
} catch (e) {
  say('FAIL ' + (e && e.message ? e.message : String(e)));
  process.exitCode = 1;
} finally {
  if (site) site.close();
  await browser.close();
  lines.close();
}
