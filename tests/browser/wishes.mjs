// Drives the guests' page in Debian's chromium, headless: a guest searches a
// title and wishes it. Arguments: the address from the QR code and two titles
// of the library to wish. Talks to the test in lines:
//   prints "WISHED text" once the page shows the guest's wish among those
//     waiting; waits for "GO" (the test skips the title playing), prints
//     "PLAYING" once the page shows the wished title playing and no wish
//     waiting;
//   wishes the second title, prints "WISHED text" again; waits for "GO" (the
//     host removes it in the window), prints "REMOVED" once the page shows
//     none waiting.
// Or "FAIL reason".
import { expect, launchChromium, loopbackAddress, nextLine, say, lines } from './talk.mjs';

const address = loopbackAddress(process.argv[2]);
const titles = [process.argv[3], process.argv[4]];

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  const scriptErrors = [];
  page.on('pageerror', (e) => scriptErrors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') scriptErrors.push(m.text()); });
  await page.goto(address.href, { waitUntil: 'load' });
  const wait = (fn, arg) => page.waitForFunction(fn, { timeout: 15000, polling: 100 }, arg);
  await wait(() => !document.getElementById('wishing').hidden);

  async function wish(title) {
    await page.$eval('#query', (e) => { e.value = ''; });
    await page.type('#query', title);
    await page.click('#search button');
    await wait((t) => [...document.querySelectorAll('#found li')].some(
      (li) => li.querySelector('bdi') && li.querySelector('bdi').textContent === t), title);
    await page.evaluate((t) => {
      const li = [...document.querySelectorAll('#found li')].find(
        (item) => item.querySelector('bdi') && item.querySelector('bdi').textContent === t);
      li.querySelector('button').click();
    }, title);
    await wait((t) => document.getElementById('myWish').textContent === 'Dein Wunsch: ' + t &&
      document.querySelectorAll('#wishes li').length === 1, title);
    say('WISHED ' + (await page.$eval('#wishes li', (e) => e.textContent)));
  }

  await wish(titles[0]);
  await expect('GO');
  await wait((t) => document.getElementById('title').textContent === t &&
    document.querySelectorAll('#wishes li').length === 0 &&
    document.getElementById('myWish').textContent === '', titles[0]);
  say('PLAYING');

  await wish(titles[1]);
  await expect('GO');
  await wait(() => document.querySelectorAll('#wishes li').length === 0 &&
    document.getElementById('myWish').textContent === '');
  if (scriptErrors.length) throw new Error('script errors: ' + scriptErrors.join('; '));
  say('REMOVED');
} catch (e) {
  say('FAIL ' + (e && e.message ? e.message : String(e)));
  process.exitCode = 1;
} finally {
  await browser.close();
  lines.close();
}
