// What the browser drivers share: the guests' address from the command
// line (loopback only), the line talk with the test, and Debian's chromium.
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

export function loopbackAddress(text) {
  const address = new URL(text);
  if (!['127.0.0.1', 'localhost'].includes(address.hostname)) {
    console.log('FAIL not a loopback address: ' + address.hostname);
    process.exit(1);
  }
  return address;
}

export const lines = readline.createInterface({ input: process.stdin });
export const nextLine = () => new Promise((resolve) => lines.once('line', resolve));
export const say = (text) => console.log(text.replace(/\n/g, ' '));
export const expect = async (word) => {
  const line = await nextLine();
  if (line !== word) throw new Error('expected ' + word + ', got ' + line);
};

export const launchChromium = () => puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--no-first-run', '--disable-gpu'],
});
