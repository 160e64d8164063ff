-- Résumé: 日本語 and 😀 {braces} \backslash\ \par \cf3
SELECT N'Ça {va}' AS Grüße, '\u123?' FROM t WHERE x = '}'
ÿÃ broken UTF-8 í  surrogate