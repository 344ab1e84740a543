// The page's own texts around a registration run, as the operator reads them:
// shared by the page tests and the window tests that expect them.

export const PRECHECK_OK = "事前チェックOKです。6種類のステータス画像・共通設定・状態別設定を確認しました。";
export const COMPLETE_STATUS = "6種類の登録が完了し、世代別IDを保存しました。";
export const KEEP_OLD = "既存メニューは削除していません。新しいIDをミレルヴァへ反映し、実機確認後に削除してください。";
export const STOPPED_STATUS = "登録が途中で停止しました。現在使用中のIDは変更しないでください。";
export const STOPPED_WARNING = "注意: 作成済みIDはLINE上に残っています。失敗ファイルを確認してから手動削除してください。";
/** The warning of a stopped run whose IDs no failure file holds. */
export const STOPPED_UNSAVED_WARNING = "注意: 作成済みIDはLINE上に残っています。「③richMenuIdを書き出し」でIDを保存してから手動削除してください。";
export const NOT_SAVED_STATUS = "リッチメニューIDを保存できませんでした。「③richMenuIdを書き出し」で保存してください。";
export const REGISTRATION_QUESTION = "リッチメニューを登録中です。中止してウィンドウを閉じますか？作成済みのIDは失敗ファイルに保存します。";
export const WAITING = "実行中のリクエストの完了を待っています…";

/** The log line of an ID file that could not be written into the output folder. */
export const notSavedLine = (filename, error) =>
  `${filename}を保存できませんでした（保存先: ドキュメント/MirelvaLineTool）: ${error}`;
/** The notice of IDs that no file holds. */
export const unsavedNotice = (count) =>
  `作成したリッチメニューのIDが${count}件、まだどのファイルにも保存されていません。「③richMenuIdを書き出し」で保存先を選んで保存してください。`;
/** The question before a close while IDs stand in no file. */
export const unsavedQuestion = (count) =>
  `保存されていないリッチメニューIDが${count}件あります。失敗ファイルに保存してからウィンドウを閉じますか？`;
