// Drives the guests' page in Debian's chromium, headless, for the jukebox's
// browser test. Argument: the address from the QR code. Talks to the test in
// lines: prints "TITLE text", then "VOTED rating | mine" after the thumb up and
// waits for "GO" on its input (the test skips to another title meanwhile, so
// the guests' one up vote does not outweigh the coming down vote); then a
// second browser votes down, and it prints "NEXT title-a | title-b | ms" when
// both pages show the next title, or "FAIL reason". Loopback only: the second browser comes through a relay of
// its own from 127.0.0.2, as a second phone has its own address.
import net from 'node:net';
import { launchChromium, loopbackAddress, nextLine, say, lines } from './talk.mjs';

const address = loopbackAddress(process.argv[2]);

function relayFrom(source) {
  return new Promise((resolve) => {
    const server = net.createServer((client) => {
      const upstream = net.connect({
        host: address.hostname,
        port: Number(address.port),
        localAddress: source,
      });
      client.pipe(upstream).pipe(client);
      const close = () => { client.destroy(); upstream.destroy(); };
      // A closed tab ends its event stream at once, not at the next push.
      for (const socket of [client, upstream]) {
        socket.on('error', close);
        socket.on('close', close);
      }
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const run = (page) => page.evaluate(() => document.body.dataset.run || '');

async function open(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  const scriptErrors = [];
  page.on('pageerror', (e) => scriptErrors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') scriptErrors.push(m.text()); });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => (document.body.dataset.run || '0') !== '0', { timeout: 10000 });
  page.scriptErrors = scriptErrors;
  return page;
}

const browser = await launchChromium();
let relay;
try {
  const phoneA = await open(browser.defaultBrowserContext(), address.href);
  const firstRun = await run(phoneA);
  say('TITLE ' + (await text(phoneA, '#title')));
  await phoneA.tap('#up');
  await phoneA.waitForFunction(
    () => document.getElementById('mine').textContent.startsWith('Deine Stimme'),
    { timeout: 5000 });
  say('VOTED ' + (await text(phoneA, '#rating')) + ' | ' + (await text(phoneA, '#mine')));
  if ((await nextLine()) !== 'GO') throw new Error('the test did not go on');

  await phoneA.waitForFunction((r) => (document.body.dataset.run || r) !== r,
    { timeout: 5000 }, firstRun);
  const secondRun = await run(phoneA);

  relay = await relayFrom('127.0.0.2');
  const other = new URL(address.href);
  other.port = String(relay.address().port);
  const context = await browser.createBrowserContext();
  const phoneB = await open(context, other.href);
  if ((await run(phoneB)) !== secondRun) throw new Error('the second phone sees another run');
  if (await phoneA.$eval('#mine', (e) => e.textContent)) throw new Error('a vote left from the run before');
  const votedAt = Date.now();
  await phoneB.tap('#down');
  const moved = (page) => page.waitForFunction(
    (r) => (document.body.dataset.run || r) !== r, { timeout: 3000 }, secondRun);
  await Promise.all([moved(phoneA), moved(phoneB)]);
  const ms = Date.now() - votedAt;
  const errors = [...phoneA.scriptErrors, ...phoneB.scriptErrors];
  if (errors.length) throw new Error('script errors: ' + errors.join('; '));
  say('NEXT ' + (await text(phoneA, '#title')) + ' | ' + (await text(phoneB, '#title')) + ' | ' + ms);
} catch (e) {
  say('FAIL ' + (e && e.message ? e.message : String(e)));
  process.exitCode = 1;
} finally {
  if (relay) relay.close();
  await browser.close();
  lines.close();
}
