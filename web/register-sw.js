// Makes the page start with no network after its first visit: the service worker keeps the
// game's files. A page without service workers (a private window, an insecure origin) plays
// online only, as any page.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn('the game cannot be kept for offline play:', error);
    });
  });
}
