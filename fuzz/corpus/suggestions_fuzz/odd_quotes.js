["a\"b","c",
"line
break"] "unclosed