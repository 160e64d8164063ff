CREATE VIEW dbo.vw_Big AS
SELECT  Name,   Price FROM dbo.Products WHERE Price > 100 AND Price < 1000 -- <b>not</b> markup & co
  -- comment line with IF and SELECT
SELECT 'it''s' AS [a]]b], N'x' /* open
still open SELECT FROM
close */ UNION ALL SELECT 1