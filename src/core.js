export const RICH_MENU_SIZE = Object.freeze({ width: 2500, height: 1686 });
